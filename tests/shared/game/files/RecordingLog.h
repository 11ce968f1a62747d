#ifndef TESTS_SHARED_GAME_FILES_RECORDINGLOG_H_
#define TESTS_SHARED_GAME_FILES_RECORDINGLOG_H_

#include <mutex>
#include <string>
#include <vector>

#include "shared/game/LogEntry.h"

// A log sink that keeps what it is sent; continuations call it from their own
// threads.
class RecordingLog {
 public:
  LogSink Sink() {
    return [this](LogEntry entry) {
      std::lock_guard<std::mutex> guard(lock_);
      entries_.push_back(entry);
    };
  }

  // Messages at `level`, in the order they came.
  std::vector<std::string> Messages(LogEntry::Level level) const {
    std::lock_guard<std::mutex> guard(lock_);
    std::vector<std::string> messages;
    for (const auto& entry : entries_) {
      if (entry.level == level)
        messages.push_back(entry.message);
    }
    return messages;
  }

 private:
  mutable std::mutex lock_;
  std::vector<LogEntry> entries_;
};

#endif  // TESTS_SHARED_GAME_FILES_RECORDINGLOG_H_
