/*
 * Drives a GameController without a running game: ends are reported by calling OnGameClosed
 * directly, and the tests look at what the host delegate and the recording browsers then receive.
 * Calls that belong on the UI thread go through OnUi, while OnGameClosed is called from the test
 * thread and its effects are awaited with Eventually or WaitForCount. A crash that no window has
 * heard of is kept by the controller and holds CanClose at false until ReinstanceGames hands it
 * over.
 */
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "../fixtures/InstanceFixture.h"
#include "../fixtures/RecordingDelegate.h"
#include "shared/game/GameController.h"

namespace instances_test {
namespace {

// Tests the condition before the time, so one that already holds succeeds at once; otherwise it is
// tried again every 5 ms for up to 30 seconds.
template <typename Condition>
bool Eventually(Condition condition) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

class ControllerTest : public InstanceTest {
 protected:
  void SetUp() override {
    InstanceTest::SetUp();
    delegate_ = std::make_shared<RecordingDelegate>();
    controller_ = GameController::Create(delegate_, workDir_);
    Serve("versions/1.0/1.0.jar", "jar");
    Serve("indexes/legacy.json", R"({"objects": {}})");
  }
  void TearDown() override {
    // IO is flushed before UI, so that work it may pass on to the UI thread is also finished while
    // the controller still exists.
    threads_->Flush(TID_IO);
    threads_->Flush(TID_UI);
    controller_.reset();
    InstanceTest::TearDown();
  }

  // Waits for the task to finish, which is why callers may capture locals by reference.
  void OnUi(std::function<void()> fn) { ASSERT_TRUE(threads_->RunAndWait(TID_UI, fn)); }

  // Adds an instance whose callbacks report to |browser|.
  void Add(CefRefPtr<RecordingBrowser> browser, const std::string& id) {
    auto callbacks = std::make_shared<GameCallbacks>(1, browser, false, id, CefValue::Create());
    OnUi([&] {
      controller_->AddGameInstance(callbacks, Dict(R"({"javaDir": "j", "gameDir": "game"})"),
                                   Dict(R"({"id": ")" + id + R"(", "mainClass": "Main"})"),
                                   Dict("{}"), {}, {}, {}, {}, 500, false);
    });
  }

  static CefRefPtr<CefDictionaryValue> Crash(const std::string& version) {
    return Dict(R"({"versionId": ")" + version +
                R"(", "crashReport": "boom", "crashReportFile": "/tmp/r.txt"})");
  }

  std::shared_ptr<RecordingDelegate> delegate_;
  std::shared_ptr<GameController> controller_;
};

TEST_F(ControllerTest, RefusedAddUsesNoId) {
  CefRefPtr<RecordingBrowser> first = new RecordingBrowser();
  CefRefPtr<RecordingBrowser> refused = new RecordingBrowser();
  CefRefPtr<RecordingBrowser> second = new RecordingBrowser();
  Add(first, "1.0");
  Add(refused, "..");
  // Read without waiting, as the refusal is already recorded when the add returns. It takes no id,
  // so the next add gets 1 and not 2.
  EXPECT_EQ(FailedCodes(*refused), std::vector<std::string>{"corrupt_version"});
  EXPECT_EQ(controller_->NextInstanceId(), 1u);
  Add(second, "1.0");
  ASSERT_TRUE(first->WaitForCount("game_callback", 1));
  ASSERT_TRUE(second->WaitForCount("game_callback", 1));
  ASSERT_EQ(CountCallbacks(*first, "ready"), 1u);
  EXPECT_EQ(Callbacks(*first, "ready")[0]->GetInt(0), 0);
  EXPECT_EQ(Callbacks(*second, "ready")[0]->GetInt(0), 1);
  // Added instances that do not run keep nothing open.
  bool canClose = false;
  OnUi([&] { canClose = controller_->CanClose(); });
  EXPECT_TRUE(canClose);
  // Neither an unknown id nor the start of nothing does anything.
  OnUi([&] { controller_->StartGameInstance(42); });
}

TEST_F(ControllerTest, KeptCrashesGoToTheNextWindowInIdOrder) {
  // The ends arrive as 4, then 2, and are handed over as 2, then 4.
  controller_->OnGameClosed(4, Crash("v4"), true);
  controller_->OnGameClosed(2, Crash("v2"), true);
  ASSERT_TRUE(Eventually([&] { return delegate_->launcherOpens == 2; }));
  bool canClose = true;
  OnUi([&] { canClose = controller_->CanClose(); });
  EXPECT_FALSE(canClose);

  CefRefPtr<RecordingBrowser> window = new RecordingBrowser();
  OnUi([&] { controller_->ReinstanceGames(window); });
  auto messages = window->MessagesNamed("reinstance_callback");
  // One ready message with an empty dictionary, as no game runs, then one crashed message for each
  // of the two kept crashes.
  ASSERT_EQ(messages.size(), 3u);
  EXPECT_EQ(messages[0].arguments->GetString(0).ToString(), "ready");
  EXPECT_EQ(messages[0].arguments->GetList(1)->GetDictionary(0)->GetSize(), 0u);
  EXPECT_EQ(messages[1].arguments->GetString(0).ToString(), "crashed");
  EXPECT_EQ(messages[1].arguments->GetList(1)->GetInt(0), 2);
  EXPECT_EQ(messages[1].arguments->GetList(1)->GetDictionary(1)->GetString("versionId").ToString(),
            "v2");
  EXPECT_EQ(messages[2].arguments->GetList(1)->GetInt(0), 4);
  // Once the window has the crashes nothing is kept, so closing is allowed again.
  OnUi([&] { canClose = controller_->CanClose(); });
  EXPECT_TRUE(canClose);
  EXPECT_FALSE(delegate_->offUiThread);
}

TEST_F(ControllerTest, EndsAskTheHostOnTheUiThread) {
  // The last argument picks the path: false asks the host whether it can close, true asks it to
  // open the launcher. With true no close check is made, so closeChecks stays at 1.
  controller_->OnGameClosed(1, nullptr, false);
  ASSERT_TRUE(Eventually([&] { return delegate_->closeChecks == 1; }));
  controller_->OnGameClosed(1, nullptr, true);
  ASSERT_TRUE(Eventually([&] { return delegate_->launcherOpens == 1; }));
  EXPECT_EQ(delegate_->closeChecks, 1);
  EXPECT_FALSE(delegate_->offUiThread);
}

TEST_F(ControllerTest, ReinstanceWindowHearsEndsUntilItCloses) {
  CefRefPtr<RecordingBrowser> window = new RecordingBrowser();
  OnUi([&] { controller_->ReinstanceGames(window); });
  controller_->OnGameClosed(5, Crash("v5"), true);
  controller_->OnGameClosed(6, nullptr, false);
  // Three messages: the ready sent by ReinstanceGames, then crashed for 5 and finished for 6.
  ASSERT_TRUE(window->WaitForCount("reinstance_callback", 3));
  auto messages = window->MessagesNamed("reinstance_callback");
  EXPECT_EQ(messages[1].arguments->GetString(0).ToString(), "crashed");
  EXPECT_EQ(messages[2].arguments->GetString(0).ToString(), "finished");
  EXPECT_EQ(messages[2].arguments->GetList(1)->GetInt(0), 6);
  bool canClose = false;
  ASSERT_TRUE(Eventually([&] { return delegate_->closeChecks == 1; }));
  OnUi([&] { canClose = controller_->CanClose(); });
  EXPECT_TRUE(canClose);

  OnUi([&] { controller_->OnBrowserClosed(window); });
  controller_->OnGameClosed(7, Crash("v7"), true);
  // The end of 5 already opened the launcher once, so 7 brings the count to 2. With the window
  // gone its crash is kept, which turns CanClose false and leaves the window at three messages.
  ASSERT_TRUE(Eventually([&] { return delegate_->launcherOpens == 2; }));
  OnUi([&] { canClose = controller_->CanClose(); });
  EXPECT_FALSE(canClose);
  EXPECT_EQ(window->MessagesNamed("reinstance_callback").size(), 3u);
}

}  // namespace
}  // namespace instances_test
