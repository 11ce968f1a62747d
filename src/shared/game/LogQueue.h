#ifndef SHARED_GAME_LOGQUEUE_H_
#define SHARED_GAME_LOGQUEUE_H_

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include <boost/date_time/posix_time/posix_time_types.hpp>

#include "shared/game/LogEntry.h"

// The entries an instance keeps for its log listener, in arrival order, packed into blocks of
// bytes. An instance keeps every entry until a listener takes it, so for an instance of many
// files this is most of what its preparation keeps: packed, an entry costs its texts and a few
// bytes more, where a LogEntry of its own costs three strings, a heap block for its message
// and its share of a growing vector. Not locked: its owner's lock guards it.
class LogQueue {
 public:
  // One queued entry, read in place; valid until the queue changes.
  struct View {
    boost::posix_time::ptime time;
    LogEntry::Source source;
    LogEntry::Level level;
    std::string_view logger;
    std::string_view thread;
    std::string_view message;
  };

  LogQueue() = default;
  LogQueue(LogQueue&&) noexcept = default;
  LogQueue& operator=(LogQueue&&) noexcept = default;
  LogQueue(const LogQueue&) = delete;
  LogQueue& operator=(const LogQueue&) = delete;

  void Push(const LogEntry& entry);
  bool Empty() const { return count_ == 0; }
  size_t Size() const { return count_; }
  // Calls |visit| with each entry, in arrival order.
  void ForEach(const std::function<void(const View&)>& visit) const;

 private:
  // Room for the next entry of |bytes|: the last block, or a new one.
  std::string& BlockFor(size_t bytes);

  std::vector<std::string> blocks_;
  size_t count_ = 0;
};

#endif  // SHARED_GAME_LOGQUEUE_H_
