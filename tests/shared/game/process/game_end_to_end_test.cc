/*
 * Runs real child processes through the callbacks and checks what the page and the log window get
 * from them. PlayReal wires up the callbacks and starts play with a close callback that records
 * each close under the mutex; WaitForClose blocks the test thread until one is recorded. The
 * checks on callbacks, closes and log entries come only after that wait, because the process ends
 * in its own time.
 */
#include <chrono>
#include <condition_variable>
#include <fstream>
#include <mutex>
#include <string>
#include <vector>

#include <boost/filesystem.hpp>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "GameFixture.h"
#include "support/game/TestGame.h"

namespace {

namespace fs = boost::filesystem;
using ::testing::ElementsAre;

// An instance playing a real process, with its close callback awaitable.
class GameEndToEndTest : public GameFixture {
 protected:
  void PlayReal(std::shared_ptr<Process> game, bool xml) {
    if (xml) callbacks->SetXMLLogging();
    callbacks->OnReady(3, 0, 0);
    callbacks->SetLogListener(logWindow);
    // The callback captures this and fills closes while the test thread may be waiting on it, so
    // it takes the same mutex as WaitForClose.
    callbacks->OnPlaying(game, analytics,
                         [this](CefRefPtr<CefDictionaryValue> crashInfo, bool reopen) {
                           std::lock_guard<std::mutex> lock(mutex);
                           closes.push_back({crashInfo, reopen});
                           closed.notify_all();
                         });
  }

  // Returns false if no close comes within 60 seconds. The predicate looks at closes itself, so a
  // close recorded before the wait began still counts.
  bool WaitForClose() {
    std::unique_lock<std::mutex> lock(mutex);
    return closed.wait_for(lock, std::chrono::seconds(60), [this] { return !closes.empty(); });
  }

  std::mutex mutex;
  std::condition_variable closed;
};

TEST_F(GameEndToEndTest, GameThatEndsAtOnceStillPlaysBeforeItFinishes) {
  // A process this short may be over before play has been announced, so the order is tried five
  // times. Each round needs an empty closes, or WaitForClose would return at once on the close of
  // the round before.
  for (int round = 0; round < 5; ++round) {
    page = new RecordingBrowser;
    callbacks = std::make_shared<GameCallbacks>(11, page, false, "1.12", CefValue::Create());
    closes.clear();
    analytics->enabled = true;
    PlayReal(Process::Create(dir, testgame::ShellStandIn(), {"--line", "bye"}), false);
    ASSERT_TRUE(WaitForClose());
    EXPECT_EQ(CallbackNames(*page), (std::vector<std::string>{"ready", "playing", "finished"}));
    EXPECT_EQ(closes.size(), 1u);
  }
}

TEST_F(GameEndToEndTest, JavaGameWithXmlEventsThatCrashes) {
  if (!fs::exists(testgame::JavaExecutable()) ||
      !fs::exists(testgame::ClassesDir() / "TestGame.class"))
    GTEST_SKIP() << "no Java test game";
  const fs::path report = dir / "crash-reports" / "crash.txt";
  fs::create_directories(report.parent_path());
  // The first two events carry no throwable and the third does. Event numbers start again with
  // each --xml, which is why the third is "event 1" once more.
  std::shared_ptr<Process> game = Process::Create(
      dir, testgame::JavaExecutable(),
      testgame::JavaArguments({"--pieces", "7", "--xml", "2", "--throwable", "--xml", "1",
                               "--crash-report", report.string(), "--exit", "1"}));
  PlayReal(game, true);
  ASSERT_TRUE(WaitForClose());

  EXPECT_EQ(CallbackNames(*page), (std::vector<std::string>{"ready", "playing", "crashed"}));
  CefRefPtr<CefListValue> crashed = Callbacks("crashed")[0].arguments->GetList(2);
  EXPECT_EQ(crashed->GetString(3).ToString(), report.string());
  EXPECT_EQ(crashed->GetString(2).ToString(),
            "---- Test Crash Report ----\n// Oops.\nDescription: exit on request\n");
  EXPECT_FALSE(closes[0].crashInfo);
  EXPECT_TRUE(closes[0].reopen);

  std::vector<PageEntry> entries = LogEntriesSentTo(*logWindow);
  // Three events, the line naming the crash report and the exit line.
  ASSERT_EQ(entries.size(), 5u);
  EXPECT_EQ(entries[0].message, "event 1");
  EXPECT_EQ(entries[0].level, "info");
  EXPECT_EQ(entries[0].time, 1500000000001);
  EXPECT_EQ(entries[1].level, "warn");
  EXPECT_EQ(entries[2].message,
            "event 1\njava.lang.IllegalStateException: boom 1\n\tat TestGame.run(TestGame.java:1)");
  EXPECT_EQ(entries[2].logger, "test.Game");
  EXPECT_EQ(entries[2].thread, "main");
  // The crash header stands outside any event, so it is logged as left-over text under the
  // launcher's name, with its line breaks untrimmed.
  EXPECT_EQ(entries[3].source, "launcher");
  EXPECT_EQ(entries[3].message,
            "\r\n#@!@# Game crashed! Crash report saved to: #@!@# " + report.string() + "\n");
  EXPECT_EQ(entries[4].message, "Process crashed with exit code 1");
  EXPECT_EQ(game->GetExecutable(), fs::canonical(testgame::JavaExecutable()));
}

}  // namespace
