/*
 * Turns close signals into window.close() calls by way of a pipe: the handler writes one byte, and
 * the watcher thread reads it and makes the call outside the signal context. The pipe is global to
 * the process, so one watcher may live at a time.
 */
#include "updater/CloseSignalWatcher.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>

#include "startpad/tasks/Window.h"

namespace {

const int kCloseSignals[] = {SIGINT, SIGTERM, SIGHUP};
constexpr char kClose = 'c';
constexpr char kStop = 's';

// The handler may only write to a descriptor; the watcher thread does the rest.
int g_signalPipe[2] = {-1, -1};

void OnCloseSignal(int) {
  // write may change errno under the code that was interrupted.
  const int saved = errno;
  const char byte = kClose;
  [[maybe_unused]] ssize_t written = write(g_signalPipe[1], &byte, 1);
  errno = saved;
}

void SetHandler(void (*handler)(int)) {
  struct sigaction action = {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (int signal : kCloseSignals)
    sigaction(signal, &action, nullptr);
}

}  // namespace

CloseSignalWatcher::CloseSignalWatcher(Window& window) : window(window) {
  // Without a pipe no thread starts and the handlers stay as they were.
  if (pipe2(g_signalPipe, O_CLOEXEC) != 0)
    return;
  watcher = std::thread([this] { watch(); });
  SetHandler(OnCloseSignal);
}

CloseSignalWatcher::~CloseSignalWatcher() {
  if (!watcher.joinable())
    return;
  // Handlers go first, so that no new signal writes to a descriptor about to be closed.
  SetHandler(SIG_DFL);
  const char byte = kStop;
  [[maybe_unused]] ssize_t written = write(g_signalPipe[1], &byte, 1);
  watcher.join();
  ::close(g_signalPipe[0]);
  ::close(g_signalPipe[1]);
}

void CloseSignalWatcher::watch() {
  for (;;) {
    char byte = 0;
    ssize_t got = read(g_signalPipe[0], &byte, 1);
    if (got < 0 && errno == EINTR)
      continue;
    if (got <= 0 || byte == kStop)
      return;
    window.close();
  }
}
