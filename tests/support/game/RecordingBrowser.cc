/*
 * Stores a copy of each message sent through it and lets tests read them or wait for them.
 * SendProcessMessage appends under the mutex and wakes the waiters, so sender and test may be on
 * different threads.
 */
#include "support/game/RecordingBrowser.h"

std::vector<RecordingBrowser::Message> RecordingBrowser::Messages() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return messages_;
}

std::vector<RecordingBrowser::Message> RecordingBrowser::MessagesNamed(
    const std::string& name) const {
  std::vector<Message> named;
  for (const Message& message : Messages()) {
    if (message.name == name) named.push_back(message);
  }
  return named;
}

bool RecordingBrowser::WaitUntil(const std::function<bool(const std::vector<Message>&)>& done,
                                 std::chrono::milliseconds timeout) const {
  std::unique_lock<std::mutex> lock(mutex_);
  // The condition is tested before the first wait, so earlier messages count. It runs with the
  // mutex held: calling Messages() from |done| would deadlock.
  return changed_.wait_for(lock, timeout, [&] { return done(messages_); });
}

bool RecordingBrowser::WaitForCount(const std::string& name, size_t count,
                                    std::chrono::milliseconds timeout) const {
  return WaitUntil(
      [&](const std::vector<Message>& messages) {
        size_t found = 0;
        for (const Message& message : messages) found += message.name == name;
        return found >= count;
      },
      timeout);
}

bool RecordingBrowser::SendProcessMessage(CefProcessId /*target_process*/,
                                          CefRefPtr<CefProcessMessage> message) {
  // Copied so that later changes to the sender's list do not alter the record.
  Message recorded{message->GetName().ToString(), message->GetArgumentList()->Copy()};
  std::lock_guard<std::mutex> lock(mutex_);
  messages_.push_back(std::move(recorded));
  changed_.notify_all();
  return true;
}
