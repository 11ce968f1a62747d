// The timers of one document, due in order of their time and, at equal times, of their
// setting. Each due timer runs in a task of its own, so messages and other tasks of the
// render thread interleave with a busy page.
#ifndef CEF_SRC_RENDERER_PAGE_TIMERS_H_
#define CEF_SRC_RENDERER_PAGE_TIMERS_H_

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <utility>

namespace cefengine {

class PageTimers : public std::enable_shared_from_this<PageTimers> {
 public:
  // |fire| runs a due timer on the render thread.
  static std::shared_ptr<PageTimers> Create(std::function<void(int)> fire);

  void Set(int id, int64_t delay_ms);
  void Clear(int id);
  // No timer fires after this.
  void Stop();

 private:
  explicit PageTimers(std::function<void(int)> fire) : fire_(std::move(fire)) {}

  using Key = std::pair<int64_t, uint64_t>;  // due time, setting order

  void ScheduleWake(int64_t due_ms);
  void Wake();

  std::function<void(int)> fire_;
  std::map<Key, int> due_;
  std::map<int, Key> keys_;
  uint64_t next_order_ = 0;
  int64_t earliest_wake_ = INT64_MAX;
  bool stopped_ = false;
};

}  // namespace cefengine

#endif  // CEF_SRC_RENDERER_PAGE_TIMERS_H_
