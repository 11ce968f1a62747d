// Plays the startpad's part for the launcher's end-to-end tests and its start-up benchmark: it
// links only the launcher library and calls its two entry points the way the startpad does.
//
// Usage: launcher_driver --workDir DIR [--java PATH] [--lockDir DIR] [--measure] [args...]
// Every argument also reaches RunLauncher, as the startpad passes its own. The exit status is
// RunLauncher's result.
//
// With --measure (which needs TESSARION_CONTROL_SOCKET), a thread waits for the line that the
// test page logs from its load handler to reach the launcher's log file, then prints one line
//   start_ms=<from the call of RunLauncher> rss_kb=<this process> renderer_rss_kb=<children>
// and quits the launcher through the control channel.
#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

#include "main/osx/LauncherExports.h"
#include "support/engine/ControlClient.h"
#include "support/launcher/ProcessMemory.h"

namespace {

std::string ArgumentAfter(int argc, char** argv, const char* name) {
  for (int i = 1; i + 1 < argc; ++i) {
    if (std::strcmp(argv[i], name) == 0) return argv[i + 1];
  }
  return std::string();
}

bool HasArgument(int argc, char** argv, const char* name) {
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], name) == 0) return true;
  }
  return false;
}

// The page logs this line from its load handler; the launcher writes it to its log file.
const char kLoadedLine[] = "launcher test page loaded";

// Waits, woken by every change in |workDir|, until the launcher's log holds |kLoadedLine|.
bool WaitForLoadedLine(const std::string& workDir) {
  const int watch = inotify_init1(IN_CLOEXEC);
  if (watch < 0 || inotify_add_watch(watch, workDir.c_str(), IN_CREATE | IN_MODIFY) < 0)
    return false;
  const std::string log = workDir + "/launcher_log.txt";
  bool found = false;
  while (!found) {
    std::ifstream in(log, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    found = text.find(kLoadedLine) != std::string::npos;
    if (found) break;
    pollfd ready = {watch, POLLIN, 0};
    if (poll(&ready, 1, 120000) <= 0) break;
    char events[4096];
    if (read(watch, events, sizeof(events)) <= 0) break;
  }
  close(watch);
  return found;
}

void MeasureStart(std::chrono::steady_clock::time_point start, std::string workDir,
                  std::string socketPath) {
  if (!WaitForLoadedLine(workDir)) {
    std::fprintf(stderr, "the launcher page did not load\n");
    std::_Exit(3);
  }
  const double elapsed =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  std::printf("start_ms=%.1f rss_kb=%ld renderer_rss_kb=%ld\n", elapsed,
              launchertest::ResidentKilobytes(getpid()),
              launchertest::ChildrenResidentKilobytes(getpid()));
  std::fflush(stdout);
  enginetest::SendControlCommand(socketPath, "quit");
}

}  // namespace

int main(int argc, char** argv) {
  const std::string workDir = ArgumentAfter(argc, argv, "--workDir");
  if (workDir.empty()) {
    std::fprintf(stderr, "usage: %s --workDir DIR [--java PATH] [--lockDir DIR] [--measure]\n",
                 argv[0]);
    return 2;
  }
  SetBootstrapVersionInfo("driver", "0123456789abcdef0123456789abcdef01234567",
                          "2026-01-01T00:00:00Z");
  std::thread measuring;
  if (HasArgument(argc, argv, "--measure")) {
    const char* socketPath = std::getenv("TESSARION_CONTROL_SOCKET");
    if (!socketPath || !*socketPath) return 2;
    measuring = std::thread(MeasureStart, std::chrono::steady_clock::now(), workDir, socketPath);
  }
  const int result = RunLauncher(workDir, ArgumentAfter(argc, argv, "--java"),
                                 ArgumentAfter(argc, argv, "--lockDir"), argc, argv);
  if (measuring.joinable()) measuring.join();
  return result;
}
