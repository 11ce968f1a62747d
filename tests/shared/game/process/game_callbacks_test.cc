/*
 * Follows a game instance through GameCallbacks, from ready and playing to finished, crashed or
 * failed, and checks what the page hears and what the close callback receives. The central rule is
 * that the close callback runs once for a played instance, however many endings arrive and in
 * whatever order or thread. Fake processes trigger the endings, and the callbacks also clean up
 * registered folders and stop the heartbeat. The heartbeat tests detect the end of a background
 * loop by watching when the last reference to its objects goes.
 */
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <fstream>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include <boost/filesystem.hpp>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "GameFixture.h"
#include "shared/game/LaunchErrors.h"
#include "include/test/cef_test_support.h"

namespace {

namespace fs = boost::filesystem;

class GameCallbacksTest : public GameFixture {
 protected:
  // Replaces the fixture's callbacks, so it must come before Play and before anything is
  // registered on them.
  void UseReopen(bool reopen) {
    callbacks = std::make_shared<GameCallbacks>(11, page, reopen, "1.12", CefValue::Create());
  }
};

TEST_F(GameCallbacksTest, NotificationsCarryTheIds) {
  callbacks->OnReady(3, 0, 0);
  // The first number exceeds 32 bits and the second is 2^64 - 1, the largest uint64_t. Both are
  // sent as text, because a CEF integer has 32 bits and a double is exact just up to 2^53.
  callbacks->OnReady(3, 12345678901234ull, 18446744073709551615ull);
  CefRefPtr<CefDictionaryValue> progress = CefDictionaryValue::Create();
  progress->SetString("phase", "downloading");
  callbacks->OnProgress(progress);

  std::vector<RecordingBrowser::Message> messages = page->MessagesNamed("game_callback");
  ASSERT_EQ(messages.size(), 3u);
  for (const RecordingBrowser::Message& message : messages) {
    // Every notification has the page id first, then its name, then a data list that begins with
    // the instance id.
    EXPECT_EQ(message.arguments->GetInt(0), 11);
    EXPECT_EQ(message.arguments->GetList(2)->GetInt(0), 3);
  }
  CefRefPtr<CefListValue> ready = messages[0].arguments->GetList(2);
  EXPECT_EQ(ready->GetString(1).ToString(), "0");
  EXPECT_EQ(ready->GetString(2).ToString(), "0");
  ready = messages[1].arguments->GetList(2);
  EXPECT_EQ(ready->GetString(1).ToString(), "12345678901234");
  EXPECT_EQ(ready->GetString(2).ToString(), "18446744073709551615");
  EXPECT_EQ(messages[2].arguments->GetString(1).ToString(), "progress");
  EXPECT_TRUE(messages[2].arguments->GetList(2)->GetDictionary(1)->IsEqual(progress));
}

TEST_F(GameCallbacksTest, FailedCarriesTheErrorsInOrder) {
  callbacks->OnFailed({LaunchError(LaunchErrors::GAME_MISSING),
                       LaunchError(LaunchErrors::JAVA_MISSING).WithDetails("none")});
  ASSERT_EQ(Callbacks("failed").size(), 1u);
  CefRefPtr<CefListValue> data = Callbacks("failed")[0].arguments->GetList(2);
  // OnReady was not called, and the data of "failed" is a single item: the error list, without an
  // instance id before it.
  ASSERT_EQ(data->GetSize(), 1u);
  CefRefPtr<CefListValue> errors = data->GetList(0);
  ASSERT_EQ(errors->GetSize(), 2u);
  EXPECT_EQ(errors->GetDictionary(0)->GetString("error").ToString(), "game_missing");
  EXPECT_EQ(errors->GetDictionary(1)->GetString("error").ToString(), "java_missing");
  EXPECT_EQ(errors->GetDictionary(1)->GetString("details").ToString(), "none");
  // Before the game runs there is nothing to close.
  EXPECT_TRUE(closes.empty());
}

// Which step of attaching to the process refuses, and the error that must follow. starts is the
// number of times the process was asked to start.
struct StartFailure {
  const char* name;
  bool track, start, onClose;
  const char* code;
  bool hasFile;
  int starts;
};

class GameStartFailure : public GameCallbacksTest,
                         public ::testing::WithParamInterface<StartFailure> {};

TEST_P(GameStartFailure, FailsOnceAndCloses) {
  const StartFailure& c = GetParam();
  UseReopen(true);
  // The switches have to be set before Play, which runs all three steps.
  process->trackWorks = c.track;
  process->startWorks = c.start;
  process->onCloseWorks = c.onClose;
  Play();

  // "ready" comes from Play itself. "playing" is missing because it is sent just after every step
  // has worked.
  EXPECT_EQ(CallbackNames(*page), (std::vector<std::string>{"ready", "failed"}));
  CefRefPtr<CefDictionaryValue> error =
      Callbacks("failed")[0].arguments->GetList(2)->GetList(0)->GetDictionary(0);
  EXPECT_EQ(error->GetString("error").ToString(), c.code);
  EXPECT_EQ(error->GetString("details").ToString(), "refused by the platform");
  EXPECT_EQ(error->HasKey("file"), c.hasFile);
  if (c.hasFile) {
    EXPECT_EQ(error->GetDictionary("file")->GetString("path").ToString(), "/opt/runtime/bin/java");
  }
  EXPECT_EQ(process->starts, c.starts);
  ASSERT_EQ(closes.size(), 1u);
  // A failed start is reported to the page and is not a crash, so there is no crash information.
  EXPECT_FALSE(closes[0].crashInfo);
  EXPECT_TRUE(closes[0].reopen);
}

// The start counts reveal the order of the steps. Output tracking is attached first, so its
// refusal leaves 0 starts. The exit handler comes after the launch, so its refusal still shows 1
// start. The executable is named in the first two errors and left out of the last.
INSTANTIATE_TEST_SUITE_P(
    Cases,
    GameStartFailure,
    ::testing::Values(StartFailure{"Output", false, true, true, "cant_monitor_game_output", true,
                                   0},
                      StartFailure{"Start", true, false, true, "cant_run_java", true, 1},
                      StartFailure{"Exit", true, true, false, "cant_monitor_game", false, 1}),
    [](const ::testing::TestParamInfo<StartFailure>& info) { return info.param.name; });

// The ways an instance ends, and what the controller's close callback hears.
struct CloseCase {
  const char* name;
  bool reopen;
  bool windowClosed;
  int exitCode;
  bool finishAgain;
  std::vector<std::string> notifications;  // after "ready" and "playing"
  bool crashInfo;
  bool reopenAsked;
};

class GameClosePaths : public GameCallbacksTest, public ::testing::WithParamInterface<CloseCase> {};

TEST_P(GameClosePaths, CallTheCloseCallbackOnce) {
  const CloseCase& c = GetParam();
  UseReopen(c.reopen);
  const fs::path natives = dir / "natives";
  // The inner folder makes the cleanup remove a tree and not just an empty directory.
  fs::create_directories(natives / "lib");
  // Registered before the game ends, because the ending is what triggers the removal.
  callbacks->RemoveOnFinish(natives);
  Play();
  // With its window gone the instance can't notify the page, which changes where a crash is
  // reported.
  if (c.windowClosed) callbacks->RemoveBrowser(page);
  process->Exit(c.exitCode);
  // Simulates a second ending, which must not reach the close callback again.
  if (c.finishAgain) callbacks->OnFinished();

  std::vector<std::string> expected = {"ready", "playing"};
  expected.insert(expected.end(), c.notifications.begin(), c.notifications.end());
  EXPECT_EQ(CallbackNames(*page), expected);
  ASSERT_EQ(closes.size(), 1u);
  EXPECT_EQ(closes[0].reopen, c.reopenAsked);
  // Asserted before the block below dereferences the crash information.
  ASSERT_EQ(bool(closes[0].crashInfo), c.crashInfo);
  if (c.crashInfo) {
    EXPECT_EQ(closes[0].crashInfo->GetSize(), 3u);
    EXPECT_EQ(closes[0].crashInfo->GetString("versionId").ToString(), "1.12");
    // The crash gave no report, yet both keys are present with empty strings.
    EXPECT_EQ(closes[0].crashInfo->GetString("crashReport").ToString(), "");
    EXPECT_EQ(closes[0].crashInfo->GetString("crashReportFile").ToString(), "");
  }
  EXPECT_FALSE(fs::exists(natives));
}

// Exit code 0 is a normal end, where reopen follows the setting. Code 1 is a crash, which asks for
// reopening even with the setting off. With a window the page hears "crashed" and the callback
// gets no crash information; without one the information goes to the callback instead. In
// SecondFinish and FinishAfterCrash the page gets two notifications, but the callback still runs
// once.
INSTANTIATE_TEST_SUITE_P(
    Cases, GameClosePaths,
    ::testing::Values(
        CloseCase{"FinishedWithReopen", true, false, 0, false, {"finished"}, false, true},
        CloseCase{"FinishedWithoutReopen", false, false, 0, false, {"finished"}, false, false},
        CloseCase{"CrashWithWindow", false, false, 1, false, {"crashed"}, false, true},
        CloseCase{"CrashWithoutWindow", false, true, 1, false, {}, true, true},
        CloseCase{"SecondFinish", false, false, 0, true, {"finished", "finished"}, false, false},
        CloseCase{"FinishAfterCrash", false, false, 1, true, {"crashed", "finished"}, false,
                  true}),
    [](const ::testing::TestParamInfo<CloseCase>& info) { return info.param.name; });

TEST_F(GameCallbacksTest, CloseCallbackRunsOnceWhateverTheOrder) {
  // Thread timing differs from run to run, so the race is repeated to try many orders.
  for (int round = 0; round < 50; ++round) {
    closes.clear();
    process = std::make_shared<FakeProcess>();
    // The callbacks remember that they have closed, so each round needs new ones.
    UseReopen(false);
    Play();
    // The threads spin on this flag so that their calls begin as close together as possible.
    std::atomic<bool> go{false};
    std::vector<std::thread> threads;
    threads.emplace_back([&] { while (!go) {} process->Exit(0); });
    threads.emplace_back([&] { while (!go) {} callbacks->OnFinished(); });
    threads.emplace_back([&] { while (!go) {} callbacks->RemoveBrowser(page); });
    threads.emplace_back([&] {
      while (!go) {
      }
      callbacks->OnFailed({LaunchError("internal_error")});
    });
    go = true;
    for (std::thread& thread : threads) thread.join();
    // closes has no lock of its own; joining the threads first puts this read after every write.
    EXPECT_EQ(closes.size(), 1u) << "round " << round;
  }
}

TEST_F(GameCallbacksTest, ClosedWindowHearsNothingAndOtherWindowsChangeNothing) {
  CefRefPtr<RecordingBrowser> other = new RecordingBrowser;
  // Removing a window that isn't the instance's page leaves the page attached.
  callbacks->RemoveBrowser(other);
  EXPECT_TRUE(callbacks->IsBrowser(page));
  callbacks->OnReady(3, 1, 2);
  callbacks->RemoveBrowser(page);
  EXPECT_FALSE(callbacks->IsBrowser(page));
  callbacks->OnProgress(CefDictionaryValue::Create());
  callbacks->OnFailed({LaunchError("internal_error")});
  // Just the notification sent before the removal was recorded; the later progress and failure
  // were dropped.
  EXPECT_EQ(CallbackNames(*page), (std::vector<std::string>{"ready"}));
  EXPECT_TRUE(other->Messages().empty());
}

TEST_F(GameCallbacksTest, CleanupRemovesEverythingBelowAndSkipsWhatIsGone) {
  std::vector<std::string> errors;
  // Keeps errors alone, since other log lines are harmless here. The lambda refers to a local, so
  // the capture is removed before the test ends.
  cefengine::SetLogCaptureForTesting([&](cef_log_severity_t severity, const std::string& line) {
    if (severity >= LOGSEVERITY_ERROR) errors.push_back(line);
  });
  const fs::path natives = dir / "natives";
  fs::create_directories(natives / "inner");
  std::ofstream((natives / "inner" / "lib.so").string()) << "x";
  // A folder that doesn't exist must neither log an error nor keep the other one from being
  // removed.
  callbacks->RemoveOnFinish(dir / "never made");
  callbacks->RemoveOnFinish(natives);
  callbacks->CleanupFiles();
  cefengine::SetLogCaptureForTesting(nullptr);

  EXPECT_FALSE(fs::exists(natives));
  EXPECT_TRUE(errors.empty());
}

// Records the events posted to it; the heartbeat's first one comes right after "playing".
class RecordingAnalytics : public Analytics {
 public:
  // Runs on the heartbeat's thread while the test reads, hence the lock. It is released before the
  // base class is called, so the real posting doesn't hold up the readers.
  void PostEvent(AnalyticsEvents::Event event, CefRefPtr<CefDictionaryValue> properties,
                 std::function<void(bool)> completion) override {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      names_.push_back(event.name);
      payloads_.push_back(properties);
      changed_.notify_all();
    }
    Analytics::PostEvent(event, properties, completion);
  }
  // Returns false if fewer than count events arrived within 30 seconds. The predicate also covers
  // events posted before the wait began.
  bool WaitForEvents(size_t count) {
    std::unique_lock<std::mutex> lock(mutex_);
    return changed_.wait_for(lock, std::chrono::seconds(30),
                             [&] { return names_.size() >= count; });
  }
  // Returns a copy, which stays valid while more events are added.
  std::vector<std::string> Names() {
    std::lock_guard<std::mutex> lock(mutex_);
    return names_;
  }
  // at() throws for an index that hasn't been recorded yet.
  CefRefPtr<CefDictionaryValue> Payload(size_t index) {
    std::lock_guard<std::mutex> lock(mutex_);
    return payloads_.at(index);
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<std::string> names_;
  std::vector<CefRefPtr<CefDictionaryValue>> payloads_;
};

// Allocates an object together with its shared count and tells when both are gone: that is when
// the last weak reference went too, such as the one a repeating event's loop keeps.
template <typename T>
struct TellingAllocator {
  using value_type = T;
  // Every copy of the allocator shares one promise, so the copy that frees the memory can report
  // it.
  explicit TellingAllocator(std::shared_ptr<std::promise<void>> gone) : gone(std::move(gone)) {}
  // std::allocate_shared converts the allocator to its own internal type, and this constructor
  // carries the promise across.
  template <typename U>
  TellingAllocator(const TellingAllocator<U>& other) : gone(other.gone) {}  // NOLINT
  T* allocate(size_t n) { return std::allocator<T>().allocate(n); }
  // The memory goes first and the signal after it. A promise can be set once, which fits because
  // allocate_shared makes a single allocation for object and count.
  void deallocate(T* p, size_t n) {
    std::allocator<T>().deallocate(p, n);
    gone->set_value();
  }
  std::shared_ptr<std::promise<void>> gone;
};
// Any two are equal because the memory comes from std::allocator, so one can free what another
// allocated.
template <typename T, typename U>
bool operator==(const TellingAllocator<T>&, const TellingAllocator<U>&) { return true; }
template <typename T, typename U>
bool operator!=(const TellingAllocator<T>&, const TellingAllocator<U>&) { return false; }

TEST_F(GameCallbacksTest, HeartbeatRunsWhileTheGamePlays) {
  auto gone = std::make_shared<std::promise<void>>();
  std::future<void> analyticsGone = gone->get_future();
  // With allocate_shared the object and its counts share one block, which is freed when the last
  // weak reference goes. With a separately allocated object, a remaining weak reference would go
  // unnoticed.
  auto recording = std::allocate_shared<RecordingAnalytics>(
      TellingAllocator<RecordingAnalytics>(gone));
  // Both the replacement and the enabling must happen before Play, which hands the analytics to
  // the callbacks.
  analytics = recording;
  analytics->enabled = true;
  Play();
  ASSERT_TRUE(recording->WaitForEvents(1));
  EXPECT_EQ(recording->Names(), std::vector<std::string>{"game_heartbeat"});
  CefRefPtr<CefDictionaryValue> first = recording->Payload(0);
  ASSERT_TRUE(first);
  // The play id is the instance id from OnReady, and the sequence starts at 0.
  EXPECT_EQ(first->GetInt("playId"), 3);
  EXPECT_EQ(first->GetInt("sequenceId"), 0);
  first = nullptr;
  process->Exit(0);
  EXPECT_EQ(CallbackNames(*page), (std::vector<std::string>{"ready", "playing", "finished"}));
  // The exit stopped the heartbeat: its loop ends and lets go of the analytics state.
  analytics.reset();
  // Both of the test's references have to go, or the memory could not be released whatever the
  // heartbeat did.
  recording.reset();
  // The callbacks object still exists here, so this also shows that it doesn't hold on to the
  // analytics after the exit. A timeout means that some reference remains.
  EXPECT_EQ(std::future_status::ready, analyticsGone.wait_for(std::chrono::seconds(30)));
}

TEST_F(GameCallbacksTest, NoHeartbeatWithAnalyticsDisabled) {
  auto recording = std::make_shared<RecordingAnalytics>();
  analytics = recording;
  // Here the switch alone prevents the heartbeat, as the game plays and finishes normally.
  analytics->enabled = false;
  Play();
  process->Exit(0);
  EXPECT_EQ(CallbackNames(*page), (std::vector<std::string>{"ready", "playing", "finished"}));
  EXPECT_TRUE(recording->Names().empty());
}

TEST(AnalyticsTest, RepeatEventRunsUntilCancelled) {
  auto analytics = std::make_shared<Analytics>();
  std::mutex mutex;
  std::condition_variable changed;
  int calls = 0;
  // The payload's last copy goes when the repetition's loop has ended.
  auto ended = std::make_shared<std::promise<void>>();
  std::future<void> loopEnded = ended->get_future();
  // A shared_ptr runs its deleter even for a null pointer, so this one owns nothing and simply
  // signals when its last copy is destroyed.
  std::shared_ptr<void> token(nullptr, [ended](void*) { ended->set_value(); });
  std::function<void()> cancel = analytics->RepeatEvent(
      *AnalyticsEvents::game_heartbeat, boost::posix_time::milliseconds(20),
      [&, token]() -> CefRefPtr<CefDictionaryValue> {
        // The payload runs on the repetition's thread, so the count is shared under the lock.
        std::lock_guard<std::mutex> lock(mutex);
        ++calls;
        changed.notify_all();
        return CefDictionaryValue::Create();
      },
      true);
  // Leaves the copies inside the payload function as the last ones, so the signal depends on the
  // loop alone.
  token.reset();
  {
    std::unique_lock<std::mutex> lock(mutex);
    // Three calls show that the event repeats and isn't just sent once.
    ASSERT_TRUE(changed.wait_for(lock, std::chrono::seconds(30), [&] { return calls >= 3; }));
  }
  cancel();
  int atCancel;
  {
    std::lock_guard<std::mutex> lock(mutex);
    atCancel = calls;
  }
  // Waiting for the loop to end makes the count final. cancel is still held here, so it must not
  // keep a copy of the payload.
  ASSERT_EQ(std::future_status::ready, loopEnded.wait_for(std::chrono::seconds(30)));
  std::lock_guard<std::mutex> lock(mutex);
  // A payload that had already begun when the cancel came may still finish.
  EXPECT_LE(calls, atCancel + 1);
  cancel();  // a second cancel does nothing
}

TEST(AnalyticsEventsTest, GameHeartbeatRecord) {
  EXPECT_EQ(AnalyticsEvents::game_heartbeat->name, "game_heartbeat");
  EXPECT_EQ(AnalyticsEvents::game_heartbeat->id, 10);
  EXPECT_FALSE(AnalyticsEvents::game_heartbeat->flag);
}

}  // namespace
