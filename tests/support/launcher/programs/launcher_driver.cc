// Plays the startpad's part for the launcher's end-to-end tests and its start-up benchmark: it
// links only the launcher library and calls its two entry points the way the startpad does.
//
// Usage: launcher_driver --workDir DIR [--java PATH] [--lockDir DIR] [--measure] [args...]
// Every argument also reaches RunLauncher, as the startpad passes its own. The exit status is
// RunLauncher's result.
//
// With --measure (which needs TESSARION_CONTROL_SOCKET), a thread waits for the launcher
// window to show the title of the test page, which the page sets once it has loaded, then
// prints one line
//   start_ms=<from the call of RunLauncher> rss_kb=<this process> renderer_rss_kb=<children>
// and quits the launcher through the control channel.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "main/osx/LauncherExports.h"
#include "support/engine/ControlClient.h"
#include "support/launcher/ProcessMemory.h"

namespace {

const char kLoadedTitle[] = "\"title\":\"Launcher test page\"";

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

void MeasureStart(std::chrono::steady_clock::time_point start, std::string socketPath) {
  const auto deadline = start + std::chrono::seconds(120);
  while (enginetest::SendControlCommand(socketPath, "windows").find(kLoadedTitle) == std::string::npos) {
    if (std::chrono::steady_clock::now() > deadline) {
      std::fprintf(stderr, "the launcher page did not load\n");
      std::_Exit(3);
    }
    std::this_thread::sleep_for(std::chrono::microseconds(500));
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
    measuring = std::thread(MeasureStart, std::chrono::steady_clock::now(), socketPath);
  }
  const int result = RunLauncher(workDir, ArgumentAfter(argc, argv, "--java"),
                                 ArgumentAfter(argc, argv, "--lockDir"), argc, argv);
  if (measuring.joinable()) measuring.join();
  return result;
}
