#ifndef UPDATER_CLOSESIGNALWATCHER_H_
#define UPDATER_CLOSESIGNALWATCHER_H_

#include <thread>

class Window;

// A console window is closed by an interrupt, a hang-up or a termination request: while this
// object lives, each of those signals calls the window's close handler on a thread of its own,
// instead of ending the process in the middle of a step.
class CloseSignalWatcher {
 public:
  explicit CloseSignalWatcher(Window& window);
  ~CloseSignalWatcher();

  CloseSignalWatcher(const CloseSignalWatcher&) = delete;
  CloseSignalWatcher& operator=(const CloseSignalWatcher&) = delete;

 private:
  void watch();

  Window& window;
  std::thread watcher;
};

#endif  // UPDATER_CLOSESIGNALWATCHER_H_
