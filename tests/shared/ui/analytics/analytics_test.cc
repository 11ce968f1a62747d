// The event table, the analytics flags, repeating events and the launcher heartbeat.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <regex>
#include <set>
#include <thread>
#include <vector>

#include "shared/ui/Analytics.h"

namespace {

using boost::posix_time::milliseconds;
using boost::posix_time::seconds;

constexpr auto kPatience = std::chrono::seconds(30);

// Counts what reaches a point from other threads, and lets a test wait for a count.
class Counter {
 public:
  void Add(int n = 1) {
    std::lock_guard<std::mutex> guard(lock_);
    count_ += n;
    changed_.notify_all();
  }
  // Returns false if the count is still short after kPatience. It asks for at least the given
  // count because other threads may add more before the waiter wakes.
  bool WaitFor(int at_least) {
    std::unique_lock<std::mutex> guard(lock_);
    return changed_.wait_for(guard, kPatience, [&] { return count_ >= at_least; });
  }
  int Get() {
    std::lock_guard<std::mutex> guard(lock_);
    return count_;
  }

 private:
  std::mutex lock_;
  std::condition_variable changed_;
  int count_ = 0;
};

// Keeps what would have been sent: the event's name, its payload and the posting thread.
class RecordingAnalytics : public Analytics {
 public:
  struct Post {
    std::string event;
    CefRefPtr<CefDictionaryValue> properties;
    std::thread::id thread;
  };

  void PostEvent(AnalyticsEvents::Event event, CefRefPtr<CefDictionaryValue> properties,
                 std::function<void(bool)> completion) override {
    {
      std::lock_guard<std::mutex> guard(lock_);
      posts_.push_back({event.name, properties, std::this_thread::get_id()});
    }
    // Counted after the entry is stored and the lock released: once a test has seen posted reach
    // 3, Posts() holds at least three entries.
    posted.Add();
    Analytics::PostEvent(event, properties, completion);
  }

  // Returns a copy, so a test can walk the entries while a repetition is still adding to them.
  std::vector<Post> Posts() {
    std::lock_guard<std::mutex> guard(lock_);
    return posts_;
  }

  Counter posted;

 private:
  std::mutex lock_;
  std::vector<Post> posts_;
};

// Held as the launcher holds its own: by shared ownership, for as long as the process runs.
template <typename T = Analytics>
T& LongLived() {
  // The vector is never freed, so repetitions that nobody cancels can keep using their object
  // until the process exits. Growing it moves the shared pointers but not the objects, which keeps
  // earlier references valid.
  static auto* kept = new std::vector<std::shared_ptr<Analytics>>();
  kept->push_back(std::make_shared<T>());
  // The cast holds because the last element was created as a T on the line before.
  return static_cast<T&>(*kept->back());
}

// Rides along in a payload function: its copies go only once the repetition's loop has ended,
// after which no payload can run any more.
class LoopEnd {
 public:
  // Copies of the payload function share one Token through the shared_ptr, so the destructor runs
  // once, when the last copy is gone.
  struct Token {
    explicit Token(Counter* ended) : ended(ended) {}
    ~Token() { ended->Add(); }
    Counter* ended;
  };
  // Moves the token out instead of copying it: a reference left in LoopEnd would keep the Token
  // alive and Wait() would time out. It can be taken once; a second call returns null.
  std::shared_ptr<Token> TakeToken() { return std::move(token_); }
  bool Wait() { return ended_.WaitFor(1); }

 private:
  // Declared before token_, which stores its address, and so also destroyed after it. A token
  // handed to a loop still points here, so a test must Wait() before its LoopEnd goes out of
  // scope.
  Counter ended_;
  std::shared_ptr<Token> token_ = std::make_shared<Token>(&ended_);
};

}  // namespace

TEST(AnalyticsEventsTest, TheTableInOrder) {
  const char* names[] = {"startup",         "login",           "outgoing_link",
                         "registration",    "language_change", "press_play",
                         "switch_account",  "logout",          "skin_upload",
                         "settings_change", "game_heartbeat",  "launcher_heartbeat",
                         "configuration_added", "configuration_deleted", "start_failed",
                         "crash_detected"};
  const AnalyticsEvents::Event* pointers[] = {
      AnalyticsEvents::startup,          AnalyticsEvents::login,
      AnalyticsEvents::outgoing_link,    AnalyticsEvents::registration,
      AnalyticsEvents::language_change,  AnalyticsEvents::press_play,
      AnalyticsEvents::switch_account,   AnalyticsEvents::logout,
      AnalyticsEvents::skin_upload,      AnalyticsEvents::settings_change,
      AnalyticsEvents::game_heartbeat,   AnalyticsEvents::launcher_heartbeat,
      AnalyticsEvents::configuration_added, AnalyticsEvents::configuration_deleted,
      AnalyticsEvents::start_failed,     AnalyticsEvents::crash_detected};
  // An event's id is its position in the table, 0 for startup up to 15 for crash_detected, so the
  // order of both arrays matters.
  for (int id = 0; id < 16; ++id) {
    SCOPED_TRACE(names[id]);
    EXPECT_EQ(names[id], pointers[id]->name);
    EXPECT_EQ(id, pointers[id]->id);
    // The two heartbeats, game_heartbeat at 10 and launcher_heartbeat at 11, are the events whose
    // flag is false.
    EXPECT_EQ(id != 10 && id != 11, pointers[id]->flag);
    boost::optional<AnalyticsEvents::Event> found = AnalyticsEvents::FindEvent(names[id]);
    ASSERT_TRUE(found);
    EXPECT_EQ(id, found->id);
    EXPECT_EQ(pointers[id]->flag, found->flag);
  }
}

TEST(AnalyticsEventsTest, FindEventMatchesExactly) {
  for (const char* name : {"Startup", "", "startup ", "STARTUP", "crash"})
    EXPECT_FALSE(AnalyticsEvents::FindEvent(name)) << name;

  // A registered event replaces the table's event of that name.
  static const AnalyticsEvents::Event replaced{"logout", 99, false};
  AnalyticsEvents::RegisterEvent(&replaced);
  EXPECT_EQ(99, AnalyticsEvents::FindEvent("logout")->id);
  // Registrations last beyond this test, so the original is put back; otherwise later lookups of
  // "logout" would yield id 99.
  AnalyticsEvents::RegisterEvent(AnalyticsEvents::logout);
  EXPECT_EQ(7, AnalyticsEvents::FindEvent("logout")->id);
}

TEST(AnalyticsTest, FreshStateAndSession) {
  Analytics one;
  Analytics two;
  EXPECT_TRUE(one.enabled);
  EXPECT_FALSE(one.started);
  // The pattern is a random (version 4) UUID in lowercase: the third group starts with 4 and the
  // fourth with 8, 9, a or b.
  EXPECT_TRUE(std::regex_match(
      one.session,
      std::regex("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}")))
      << one.session;
  EXPECT_NE(one.session, two.session);
}

TEST(AnalyticsTest, PostEventAcknowledgesOnTheCallingThread) {
  Analytics analytics;
  std::thread::id caller;
  bool acknowledged = false;
  // The callback writes to locals by reference, which works because it is called before PostEvent
  // returns.
  analytics.PostEvent(*AnalyticsEvents::startup, nullptr, [&](bool value) {
    acknowledged = value;
    caller = std::this_thread::get_id();
  });
  EXPECT_TRUE(acknowledged);
  EXPECT_EQ(std::this_thread::get_id(), caller);
  // No completion: nothing to call.
  analytics.PostEvent(*AnalyticsEvents::startup, CefDictionaryValue::Create(), nullptr);
}

TEST(AnalyticsTest, ImmediateRepetitionRunsSoonOnItsOwnThreadUntilCancelled) {
  auto& analytics = LongLived<RecordingAnalytics>();
  Counter payloads;
  LoopEnd loopEnd;
  // RepeatEvent returns the function that cancels the repetition. The last argument decides
  // whether the first payload comes at once (true) or after one interval (false).
  std::function<void()> cancel = analytics.RepeatEvent(
      *AnalyticsEvents::game_heartbeat, milliseconds(5),
      [&payloads, token = loopEnd.TakeToken()] {
        payloads.Add();
        return CefDictionaryValue::Create();
      },
      true);
  ASSERT_TRUE(analytics.posted.WaitFor(3));
  cancel();
  // Read after cancel() returns, which keeps the allowance below at one: with 3 payloads counted
  // here, a final 4 passes and a 5 fails.
  const int atCancel = payloads.Get();
  // The payload function refers to the local payloads, so the loop must have ended before the test
  // returns.
  ASSERT_TRUE(loopEnd.Wait());
  // At most the payload whose expiry had already passed the cancel check.
  EXPECT_LE(payloads.Get(), atCancel + 1);

  std::set<std::thread::id> threads;
  for (const auto& post : analytics.Posts()) {
    EXPECT_EQ("game_heartbeat", post.event);
    threads.insert(post.thread);
  }
  // All posts of one repetition come from a single thread, and the next check shows that it is not
  // the caller's.
  EXPECT_EQ(1u, threads.size());
  EXPECT_EQ(0u, threads.count(std::this_thread::get_id()));
}

TEST(AnalyticsTest, DelayedRepetitionWaitsOneInterval) {
  auto& analytics = LongLived<RecordingAnalytics>();
  // A first payload an hour away: a cancel before it leaves nothing posted.
  LoopEnd hourLoop;
  std::function<void()> cancel = analytics.RepeatEvent(
      *AnalyticsEvents::game_heartbeat, seconds(3600),
      [token = hourLoop.TakeToken()] { return CefDictionaryValue::Create(); }, false);
  cancel();
  // Wait() gives up after 30 seconds while the interval is an hour, so this passes only if the
  // cancel interrupts the sleeping loop.
  ASSERT_TRUE(hourLoop.Wait());
  EXPECT_EQ(0, analytics.posted.Get());

  // A short interval: the first payload comes after it, not at once.
  const auto start = std::chrono::steady_clock::now();
  // A plain variable shared by two threads: the loop writes it before payloads.Add() and the test
  // reads it after WaitFor(1), so the counter's mutex orders the two accesses.
  std::chrono::steady_clock::time_point first;
  Counter payloads;
  LoopEnd shortLoop;
  std::function<void()> cancelShort = analytics.RepeatEvent(
      *AnalyticsEvents::game_heartbeat, milliseconds(200),
      [&, token = shortLoop.TakeToken()] {
        // Further payloads may run before the cancel. Testing the count before adding to it keeps
        // the time of the first one.
        if (payloads.Get() == 0) first = std::chrono::steady_clock::now();
        payloads.Add();
        return CefDictionaryValue::Create();
      },
      false);
  ASSERT_TRUE(payloads.WaitFor(1));
  cancelShort();
  ASSERT_TRUE(shortLoop.Wait());
  // The start was taken before RepeatEvent was called, so thread start-up can only lengthen the
  // measured span, never push it below 200 ms.
  EXPECT_GE(first - start, std::chrono::milliseconds(200));
}

// A repetition outlives nothing it does not own: once its Analytics is gone it ends by itself,
// uncancelled, and posts nothing more.
TEST(AnalyticsTest, ARepetitionEndsWithItsAnalytics) {
  // Held by this pointer instead of LongLived, so that the test can end the object's life.
  auto analytics = std::make_shared<RecordingAnalytics>();
  LoopEnd loopEnd;
  std::function<void()> cancel = analytics->RepeatEvent(
      *AnalyticsEvents::game_heartbeat, milliseconds(5),
      [token = loopEnd.TakeToken()] { return CefDictionaryValue::Create(); }, true);
  ASSERT_TRUE(analytics->posted.WaitFor(1));
  // If the loop held lasting ownership of the object, this reset would not end it and the wait
  // below would time out.
  analytics.reset();
  ASSERT_TRUE(loopEnd.Wait());
  cancel();  // after the end: harmless
}

TEST(AnalyticsTest, CancelTwiceAndAfterTheLoopEndedDoesNothing) {
  auto& analytics = LongLived<RecordingAnalytics>();
  LoopEnd loopEnd;
  std::function<void()> cancel = analytics.RepeatEvent(
      *AnalyticsEvents::game_heartbeat, milliseconds(5),
      [token = loopEnd.TakeToken()] { return CefDictionaryValue::Create(); }, true);
  ASSERT_TRUE(analytics.posted.WaitFor(1));
  cancel();
  cancel();
  ASSERT_TRUE(loopEnd.Wait());
  // Sampled once the loop has ended, when nothing else can post, so a later difference could come
  // only from the extra cancels.
  const int posted = analytics.posted.Get();
  cancel();
  // The thread works on its own copy of the canceller, showing that a cancel may also come from a
  // thread other than the one that started the repetition.
  std::thread([cancel] { cancel(); }).join();
  EXPECT_EQ(posted, analytics.posted.Get());
  // The canceller outlives its loop; dropping it last is harmless too.
  cancel = nullptr;
}

TEST(AnalyticsTest, CancelDuringAPayloadEndsTheRepetition) {
  auto& analytics = LongLived<RecordingAnalytics>();
  std::mutex lock;
  std::condition_variable changed;
  bool inPayload = false;
  bool release = false;
  Counter payloads;
  LoopEnd loopEnd;
  std::function<void()> cancel = analytics.RepeatEvent(
      *AnalyticsEvents::game_heartbeat, milliseconds(1),
      [&, token = loopEnd.TakeToken()] {
        // Counted before blocking, so a second payload would show up in the final count. It would
        // not block, because release stays true once set.
        payloads.Add();
        std::unique_lock<std::mutex> guard(lock);
        inPayload = true;
        changed.notify_all();
        // Waiting on the flag, not just on the notification, means a release given early is not
        // missed. The wait also frees the lock, which the test needs to see inPayload.
        changed.wait(guard, [&] { return release; });
        return CefDictionaryValue::Create();
      },
      true);
  {
    std::unique_lock<std::mutex> guard(lock);
    // The cancel has to arrive while the payload is running, so the test goes on only once the
    // payload has reported itself.
    ASSERT_TRUE(changed.wait_for(guard, kPatience, [&] { return inPayload; }));
  }
  // The payload runs, and the repetition falls many intervals behind meanwhile: the cancel
  // must still end it once the payload returns.
  cancel();
  {
    std::lock_guard<std::mutex> guard(lock);
    release = true;
    changed.notify_all();
  }
  ASSERT_TRUE(loopEnd.Wait());
  EXPECT_EQ(1, payloads.Get());
  // The cancel stops further rounds but does not discard the one in progress: its payload is still
  // posted, giving one payload and one post.
  EXPECT_EQ(1, analytics.posted.Get());
}

TEST(AnalyticsTest, LauncherHeartbeatPayloadsCountAndClearTheInteraction) {
  // Payloads are requested directly, without a heartbeat running, so no other thread can advance
  // the sequence between checks.
  Analytics analytics;
  auto next = [&] {
    CefRefPtr<CefDictionaryValue> payload = analytics.LauncherHeartbeatPayload();
    // The keys are compared as an exact list, so an additional key in the payload fails the test
    // as well.
    EXPECT_EQ((std::vector<std::string>{"interacted", "sequenceId"}), [&] {
      CefDictionaryValue::KeyList keys;
      payload->GetKeys(keys);
      return std::vector<std::string>(keys.begin(), keys.end());
    }());
    EXPECT_EQ(VTYPE_BOOL, payload->GetType("interacted"));
    EXPECT_EQ(VTYPE_INT, payload->GetType("sequenceId"));
    return std::make_pair(payload->GetBool("interacted"), payload->GetInt("sequenceId"));
  };
  EXPECT_EQ(std::make_pair(false, 0), next());
  analytics.MarkInteractedWith();
  analytics.MarkInteractedWith();
  // Two marks before a payload still give a single true, and building that payload clears the
  // mark: the next one is false again. The sequence number goes up by one per payload whether or
  // not there was an interaction.
  EXPECT_EQ(std::make_pair(true, 1), next());
  EXPECT_EQ(std::make_pair(false, 2), next());
  analytics.MarkInteractedWith();
  EXPECT_EQ(std::make_pair(true, 3), next());
}

TEST(AnalyticsTest, OneLauncherHeartbeatOnItsInterval) {
  // Set before StartHeartbeat and cleared only after six posts have arrived, so the heartbeat runs
  // at 5 ms.
  setenv("TESSARION_HEARTBEAT_INTERVAL_MS", "5", 1);
  // Nothing cancels this heartbeat, so its object has to stay alive after the test ends.
  auto& analytics = LongLived<RecordingAnalytics>();
  analytics.StartHeartbeat();
  EXPECT_TRUE(analytics.started);
  // Calling it again must leave the running heartbeat alone; the thread count and sequence below
  // would reveal a second one.
  analytics.StartHeartbeat();
  ASSERT_TRUE(analytics.posted.WaitFor(6));
  unsetenv("TESSARION_HEARTBEAT_INTERVAL_MS");

  std::set<std::thread::id> threads;
  std::vector<int> sequence;
  for (const auto& post : analytics.Posts()) {
    EXPECT_EQ("launcher_heartbeat", post.event);
    threads.insert(post.thread);
    sequence.push_back(post.properties->GetInt("sequenceId"));
  }
  EXPECT_EQ(1u, threads.size()) << "a second heartbeat was started";
  // The numbers must be 0, 1, 2 and so on, without gap or repeat. There may be more than six,
  // because the heartbeat keeps posting while the list is copied.
  for (size_t i = 0; i < sequence.size(); ++i) EXPECT_EQ(static_cast<int>(i), sequence[i]);
}

TEST(AnalyticsTest, DisableKeepsTheHeartbeatAndALaterStartStillStartsOne) {
  setenv("TESSARION_HEARTBEAT_INTERVAL_MS", "5", 1);
  auto& running = LongLived<RecordingAnalytics>();
  running.StartHeartbeat();
  running.Disable();
  EXPECT_FALSE(running.enabled);
  EXPECT_TRUE(running.started);
  const int before = running.posted.Get();
  // Two more posts are required because one might come from a round already under way during
  // Disable(); the second shows that the loop goes on.
  ASSERT_TRUE(running.posted.WaitFor(before + 2));

  auto& disabledFirst = LongLived<RecordingAnalytics>();
  disabledFirst.Disable();
  // Disable() sets started even though no heartbeat is running yet. The flag therefore does not
  // prove that one exists, and StartHeartbeat must not take it as a reason to return early.
  EXPECT_TRUE(disabledFirst.started);
  disabledFirst.StartHeartbeat();
  ASSERT_TRUE(disabledFirst.posted.WaitFor(1));
  // Starting the heartbeat does not enable analytics again: posts reach PostEvent while enabled
  // stays false.
  EXPECT_FALSE(disabledFirst.enabled);
  unsetenv("TESSARION_HEARTBEAT_INTERVAL_MS");
}
