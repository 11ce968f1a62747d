#ifndef STARTPAD_TASKS_DOWNLOADPROGRESS_H_
#define STARTPAD_TASKS_DOWNLOADPROGRESS_H_

#include <chrono>
#include <cstdint>

class Window;

// Shows a download's progress on the window at most once per 101 milliseconds: the percentage
// and "received / total MB" in decimal megabytes. Runs on the HTTP request's callback thread.
class DownloadProgress {
 public:
  using Clock = std::chrono::steady_clock;

  // |start| counts as the last update, so the first one waits for the interval too.
  DownloadProgress(Window& window, Clock::time_point start);

  void report(uint64_t received, uint64_t total, Clock::time_point now);

 private:
  Window& window;
  Clock::time_point lastUpdate;
};

#endif  // STARTPAD_TASKS_DOWNLOADPROGRESS_H_
