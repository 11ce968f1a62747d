/*
 * Parks a thread until another sets a flag; the predicate also absorbs spurious wake-ups.
 */
#include "startpad/java/RunLoop.h"

void RunLoop::run() {
  std::unique_lock<std::mutex> hold(lock);
  stopped.wait(hold, [this] { return stopRequested; });
}

void RunLoop::stop() {
  {
    std::lock_guard<std::mutex> hold(lock);
    stopRequested = true;
  }
  stopped.notify_all();
}
