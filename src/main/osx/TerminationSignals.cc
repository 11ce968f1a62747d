#include "main/osx/TerminationSignals.h"

#include <atomic>
#include <cerrno>
#include <mutex>
#include <utility>

#include <fcntl.h>
#include <unistd.h>

#include "include/base/cef_logging.h"

namespace {

// A signal handler can reach nothing but this pipe. It stays open for the life of the process,
// so a handler that runs late never writes into a descriptor that names another file by then.
int g_wakeRead = -1;
int g_wakeWrite = -1;
std::once_flag g_pipeOnce;
std::atomic<bool> g_active{false};

// Signal numbers are never 0.
const unsigned char kStopWatching = 0;

bool OpenWakePipe() {
  std::call_once(g_pipeOnce, [] {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) return;
    fcntl(fds[1], F_SETFL, O_NONBLOCK);
    g_wakeRead = fds[0];
    g_wakeWrite = fds[1];
  });
  return g_wakeWrite >= 0;
}

void OnTerminationSignal(int signal) {
  const int saved = errno;
  const unsigned char byte = static_cast<unsigned char>(signal);
  // A full pipe already holds a wake-up; losing this one loses nothing.
  [[maybe_unused]] ssize_t written = write(g_wakeWrite, &byte, 1);
  errno = saved;
}

}  // namespace

TerminationSignals::TerminationSignals(std::function<void()> onSignal)
    : onSignal(std::move(onSignal)) {
  if (!OpenWakePipe()) {
    PLOG(ERROR) << "Cannot watch for termination signals";
    return;
  }
  if (g_active.exchange(true)) {
    LOG(ERROR) << "Termination signals are watched already";
    return;
  }
  watcher = std::thread(&TerminationSignals::Watch, this);

  struct sigaction action {};
  action.sa_handler = OnTerminationSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  sigaction(SIGTERM, &action, &previousTerm);
  sigaction(SIGINT, &action, &previousInt);
  installed = true;
}

TerminationSignals::~TerminationSignals() {
  if (!installed) return;
  sigaction(SIGTERM, &previousTerm, nullptr);
  sigaction(SIGINT, &previousInt, nullptr);
  // Blocking write: the stop must not be lost to a full pipe.
  int flags = fcntl(g_wakeWrite, F_GETFL);
  fcntl(g_wakeWrite, F_SETFL, flags & ~O_NONBLOCK);
  while (write(g_wakeWrite, &kStopWatching, 1) < 0 && errno == EINTR) {
  }
  fcntl(g_wakeWrite, F_SETFL, flags);
  watcher.join();
  g_active = false;
}

void TerminationSignals::Watch() {
  unsigned char byte;
  for (;;) {
    const ssize_t got = read(g_wakeRead, &byte, 1);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0 || byte == kStopWatching) return;
    onSignal();
  }
}
