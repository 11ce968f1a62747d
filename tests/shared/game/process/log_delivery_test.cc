/*
 * Checks when queued log entries reach the log window and who gets them. Entries given to Log wait
 * in a queue; once a listener is set, a tick about every 500 ms sends what has gathered as one
 * "game_instance_log" message, and the exit of the process sends the rest itself. The tests change
 * the listener, remove it or end the process at chosen moments, and use GatedBrowser to hold a
 * delivery halfway.
 */
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "GameFixture.h"

namespace {

using Clock = std::chrono::steady_clock;
using ::testing::ElementsAre;

std::vector<std::string> Messages(const std::vector<PageEntry>& entries) {
  std::vector<std::string> messages;
  for (const PageEntry& entry : entries) messages.push_back(entry.message);
  return messages;
}

class LogDeliveryTest : public GameFixture {};

// A log window whose first delivery waits, inside the send, until the test lets it go: while
// it waits, the tick that delivers cannot deliver anything else.
class GatedBrowser : public RecordingBrowser {
 public:
  // Records the message before waiting, so it counts as received while the gate is shut. Only the
  // first send waits; later ones see entered_ and return. The wait has no time limit, so a test
  // must call Open or the delivering thread stays stuck.
  bool SendProcessMessage(CefProcessId target, CefRefPtr<CefProcessMessage> message) override {
    RecordingBrowser::SendProcessMessage(target, message);
    std::unique_lock<std::mutex> lock(mutex_);
    if (entered_) return true;
    entered_ = true;
    changed_.notify_all();
    changed_.wait(lock, [this] { return released_; });
    return true;
  }
  // Returns false when no delivery has begun within 30 seconds.
  bool WaitUntilEntered() {
    std::unique_lock<std::mutex> lock(mutex_);
    return changed_.wait_for(lock, std::chrono::seconds(30), [this] { return entered_; });
  }
  // Not "Release": that name is the reference count's.
  void Open() {
    // released_ stays set, so a delivery that begins after this call does not wait at all.
    std::lock_guard<std::mutex> lock(mutex_);
    released_ = true;
    changed_.notify_all();
  }

 private:
  // Guards both flags, which are set on one thread and awaited on another.
  std::mutex mutex_;
  std::condition_variable changed_;
  bool entered_ = false;
  bool released_ = false;
};

TEST_F(LogDeliveryTest, LateListenerReceivesEverythingInBatchesEvery500ms) {
  callbacks->Log(LogEntry(LogEntry::Info, "one"));
  callbacks->Log(LogEntry(LogEntry::Debug, "two"));
  callbacks->Log(LogEntry(LogEntry::Error, "three"));

  // Taken before the listener is set, so the measured gap cannot come out shorter than the real
  // one. The limit of 450 ms leaves some slack below the 500 ms tick.
  const Clock::time_point registered = Clock::now();
  callbacks->SetLogListener(logWindow);
  ASSERT_TRUE(logWindow->WaitForCount("game_instance_log", 1));
  const Clock::time_point first = Clock::now();
  EXPECT_GE(first - registered, std::chrono::milliseconds(450));

  std::vector<RecordingBrowser::Message> messages = logWindow->MessagesNamed("game_instance_log");
  // Three entries in one message: they are sent as a batch, not one by one.
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].arguments->GetInt(0), -1);  // no instance id before "ready"
  std::vector<PageEntry> entries = LogEntriesSentTo(*logWindow);
  EXPECT_THAT(Messages(entries), ElementsAre("one", "two", "three"));
  EXPECT_EQ(entries[1].level, "debug");
  EXPECT_EQ(entries[2].source, "launcher");
  EXPECT_EQ(entries[2].logger, "launcher");
  EXPECT_EQ(entries[2].thread, "main");

  // Ticks with nothing queued send nothing; the tick keeps running.
  std::this_thread::sleep_for(std::chrono::milliseconds(1100));
  // From here on messages carry instance id 3 in place of -1.
  callbacks->OnReady(3, 0, 0);
  callbacks->Log(LogEntry(LogEntry::Info, "four"));
  ASSERT_TRUE(logWindow->WaitForCount("game_instance_log", 2));
  messages = logWindow->MessagesNamed("game_instance_log");
  // The pause of 1100 ms was long enough for two ticks, so an empty delivery would show here as an
  // extra message.
  ASSERT_EQ(messages.size(), 2u);
  EXPECT_EQ(messages[1].arguments->GetInt(0), 3);
  EXPECT_THAT(Messages(LogEntriesSentTo(*logWindow)), ElementsAre("one", "two", "three", "four"));
}

TEST_F(LogDeliveryTest, NewListenerTakesOverTheQueue) {
  CefRefPtr<GatedBrowser> first = new GatedBrowser;
  CefRefPtr<RecordingBrowser> second = new RecordingBrowser;
  callbacks->Log(LogEntry(LogEntry::Info, "for the first"));
  callbacks->SetLogListener(first);
  // The first tick is held inside its delivery to the first window; whatever is queued now
  // can only go to a later listener.
  const bool entered = first->WaitUntilEntered();
  callbacks->Log(LogEntry(LogEntry::Info, "for whoever listens"));
  callbacks->SetLogListener(second);
  first->Open();
  // Checked only after Open: a failed ASSERT leaves the test at once, and doing so earlier would
  // leave the tick waiting in the first window.
  ASSERT_TRUE(entered);
  ASSERT_TRUE(second->WaitForCount("game_instance_log", 1));
  // The first tick had already taken "for the first" out of the queue, so the second window must
  // not get it again.
  EXPECT_THAT(Messages(LogEntriesSentTo(*second)), ElementsAre("for whoever listens"));
  EXPECT_THAT(Messages(LogEntriesSentTo(*first)), ElementsAre("for the first"));
}

TEST_F(LogDeliveryTest, RemovedListenerStopsTheTickUntilItRegistersAgain) {
  callbacks->SetLogListener(logWindow);
  // Comes right after the registration, before the first tick is due, so the window has received
  // nothing yet.
  callbacks->RemoveBrowser(logWindow);
  callbacks->Log(LogEntry(LogEntry::Info, "queued meanwhile"));
  // With no listener this must leave the entry in the queue; the check after the new registration
  // relies on it.
  callbacks->ProcessLogMessages();
  EXPECT_TRUE(logWindow->Messages().empty());

  callbacks->SetLogListener(logWindow);
  ASSERT_TRUE(logWindow->WaitForCount("game_instance_log", 1));
  EXPECT_THAT(Messages(LogEntriesSentTo(*logWindow)), ElementsAre("queued meanwhile"));
}

TEST_F(LogDeliveryTest, ExitSendsALastDeliveryAndNothingAfterwards) {
  Play();
  callbacks->SetLogListener(logWindow);
  process->Output("last words\n");
  process->Exit(1);

  // Delivered by the exit itself, not by a tick.
  const size_t delivered = logWindow->MessagesNamed("game_instance_log").size();
  std::vector<PageEntry> entries = LogEntriesSentTo(*logWindow);
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].message, "last words");
  EXPECT_EQ(entries[1].message, "Process crashed with exit code 1");
  EXPECT_EQ(entries[1].level, "fatal");

  // Neither this line nor the explicit call below may lead to another message once the exit has
  // made its last delivery.
  process->Output("after the end\n");
  callbacks->ProcessLogMessages();
  EXPECT_EQ(logWindow->MessagesNamed("game_instance_log").size(), delivered);
}

}  // namespace
