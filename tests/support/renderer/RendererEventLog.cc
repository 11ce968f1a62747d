/*
 * Keeps the events in one growing vector under one mutex; queries hand out copies or a bool, not
 * references into it. Adding an event wakes all waiters, and each searches the whole history
 * again.
 */
#include "support/renderer/RendererEventLog.h"

#include <algorithm>
#include <chrono>

void RendererEventLog::Add(const std::string& event) {
  std::lock_guard<std::mutex> hold(lock_);
  events_.push_back(event);
  changed_.notify_all();
}

std::vector<std::string> RendererEventLog::Snapshot() {
  std::lock_guard<std::mutex> hold(lock_);
  return events_;
}

bool RendererEventLog::Has(const std::string& event) {
  std::lock_guard<std::mutex> hold(lock_);
  return std::find(events_.begin(), events_.end(), event) != events_.end();
}

bool RendererEventLog::WaitFor(const std::string& event, int timeout_ms) {
  std::unique_lock<std::mutex> hold(lock_);
  // The predicate runs before the first sleep, so an event logged earlier returns true at once.
  // The lock is released while sleeping, which lets Add in.
  return changed_.wait_for(hold, std::chrono::milliseconds(timeout_ms), [&] {
    return std::find(events_.begin(), events_.end(), event) != events_.end();
  });
}

std::vector<std::string> RendererEventLog::From(const std::string& first) {
  std::lock_guard<std::mutex> hold(lock_);
  auto start = std::find(events_.begin(), events_.end(), first);
  // Empty when |first| was not logged, since start is then end().
  return std::vector<std::string>(start, events_.end());
}
