#include "src/renderer/page_timers.h"

#include <chrono>

#include "include/wrapper/cef_closure_task.h"
#include "include/wrapper/cef_helpers.h"

namespace cefengine {

namespace {

int64_t NowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

}  // namespace

std::shared_ptr<PageTimers> PageTimers::Create(std::function<void(int)> fire) {
  return std::shared_ptr<PageTimers>(new PageTimers(std::move(fire)));
}

void PageTimers::Set(int id, int64_t delay_ms) {
  CEF_REQUIRE_RENDERER_THREAD();
  if (stopped_) return;
  Clear(id);
  Key key{NowMs() + delay_ms, next_order_++};
  due_[key] = id;
  keys_[id] = key;
  ScheduleWake(key.first);
}

void PageTimers::Clear(int id) {
  CEF_REQUIRE_RENDERER_THREAD();
  auto found = keys_.find(id);
  if (found == keys_.end()) return;
  due_.erase(found->second);
  keys_.erase(found);
}

void PageTimers::Stop() {
  stopped_ = true;
  due_.clear();
  keys_.clear();
}

// A wake is only posted when it is earlier than the one already waiting; a late wake finds
// nothing due and re-arms for what is left.
void PageTimers::ScheduleWake(int64_t due_ms) {
  if (due_ms >= earliest_wake_) return;
  earliest_wake_ = due_ms;
  std::weak_ptr<PageTimers> weak = weak_from_this();
  CefPostDelayedTask(
      TID_RENDERER,
      [weak] {
        if (auto timers = weak.lock()) timers->Wake();
      },
      std::max<int64_t>(0, due_ms - NowMs()));
}

void PageTimers::Wake() {
  CEF_REQUIRE_RENDERER_THREAD();
  earliest_wake_ = INT64_MAX;
  if (stopped_ || due_.empty()) return;
  auto first = due_.begin();
  if (first->first.first > NowMs()) {
    ScheduleWake(first->first.first);
    return;
  }
  int id = first->second;
  keys_.erase(id);
  due_.erase(first);
  // Re-arm before running: the timer's own code may set or clear timers.
  if (!due_.empty()) ScheduleWake(due_.begin()->first.first);
  std::shared_ptr<PageTimers> keep_alive = shared_from_this();
  fire_(id);
}

}  // namespace cefengine
