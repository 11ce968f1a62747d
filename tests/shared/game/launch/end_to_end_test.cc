// One process plays the launcher's part for a whole instance: the loopback store serves the
// version, the real Java test game runs as the game.
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include <boost/filesystem.hpp>
#include <gtest/gtest.h>

#include "../fixtures/InstanceFixture.h"
#include "../fixtures/RecordingDelegate.h"
#include "../fixtures/TimedBrowser.h"
#include "../fixtures/ZipWriter.h"
#include "shared/game/GameController.h"
#include "support/game/TestGame.h"

namespace instances_test {
namespace {

// SetUp serves this text as the jar, and Version puts its size and digest in the version. It holds
// no classes: the game's class comes from the -cp folder in AddAndPrepare.
const std::string kClientJar = "the client jar";

// In a game_callback message the callback name is argument 1; in a reinstance_callback it is
// argument 0.
bool HasCallback(const std::vector<RecordingBrowser::Message>& messages, const std::string& name) {
  for (const RecordingBrowser::Message& message : messages) {
    if (message.name == "game_callback" && message.arguments->GetString(1).ToString() == name) {
      return true;
    }
  }
  return false;
}

// Folds neighbouring repeats, so a row of progress messages counts as one: ready, progress,
// progress, playing gives ready, progress, playing. A name that returns after another one is
// listed again.
std::vector<std::string> CallbackNames(const RecordingBrowser& browser) {
  std::vector<std::string> names;
  for (const auto& message : browser.MessagesNamed("game_callback")) {
    std::string name = message.arguments->GetString(1).ToString();
    if (names.empty() || names.back() != name) names.push_back(name);
  }
  return names;
}

// Adds one instance to a real GameController through AddAndPrepare, starts it on the UI thread and
// follows it through browser_, which records what the page hears. A test that gets a game process
// sets gamesStarted_, from which TearDown knows how many ends to wait for.
class EndToEndTest : public InstanceTest {
 protected:
  void SetUp() override {
    InstanceTest::SetUp();
    // The skip leaves SetUp before delegate_ and controller_ are made, yet TearDown still runs,
    // hence its check of delegate_.
    if (!fs::exists(testgame::ClassesDir() / "TestGame.class")) GTEST_SKIP() << "no test game";
    delegate_ = std::make_shared<RecordingDelegate>();
    controller_ = GameController::Create(delegate_, workDir_);
    timed_ = new TimedBrowser(browser_);
    Serve("versions/1.0/1.0.jar", kClientJar);
    Serve("indexes/legacy.json", R"({"objects": {}})");
  }
  void TearDown() override {
    // The end of a game is handled on the IO thread after the page heard of it; the
    // controller must outlive that handling.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    // Each end adds one to closeChecks or to launcherOpens, so their sum tells how many ends have
    // been handled. With gamesStarted_ at 0 there is no wait, and the deadline keeps a lost end
    // from hanging the run.
    while (delegate_ && delegate_->closeChecks + delegate_->launcherOpens < gamesStarted_ &&
           std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (threads_) {
      threads_->Flush(TID_IO);
      threads_->Flush(TID_UI);
    }
    controller_.reset();
    InstanceTest::TearDown();
  }

  void OnUi(std::function<void()> fn) { ASSERT_TRUE(threads_->RunAndWait(TID_UI, fn)); }

  // The text in extra goes in just before the closing brace, so it must be empty or begin with a
  // comma.
  std::string Version(const std::string& extra) {
    return R"({"id": "1.0", "mainClass": "TestGame", "downloads": {"client": {"size": )" +
           std::to_string(kClientJar.size()) + R"(, "sha1": ")" + Sha1Of(kClientJar) +
           R"(", "url": ")" + server_->Url("/versions/1.0/1.0.jar") + R"("}})" + extra + "}";
  }

  GameLibrary Library(const std::string& json) {
    boost::optional<LaunchError> error;
    boost::optional<GameLibrary> library = GameLibrary::Create(Dict(json), error);
    EXPECT_TRUE(library) << json;
    return *library;
  }

  // With serve false the library still names a URL at the store, but no file is put there, which
  // makes its download fail.
  GameLibrary ServedLibrary(const std::string& artifact, const std::string& content,
                            bool serve = true) {
    std::string path = "/store/" + artifact + ".jar";
    // Serve takes the path without its leading slash, Url and CountRequests take it with one:
    // store/lib3.jar against /store/lib3.jar.
    if (serve) Serve(path.substr(1), content);
    return Library(R"({"name": "g:)" + artifact + R"(:1", "downloads": {"artifact": {"size": )" +
                   std::to_string(content.size()) + R"(, "sha1": ")" + Sha1Of(content) +
                   R"(", "url": ")" + server_->Url(path) + R"("}}})");
  }

  // Adds the instance and waits for "ready"; returns its id.
  int AddAndPrepare(const std::string& version, std::vector<GameLibrary> libraries,
                    std::vector<std::string> commands,
                    CefRefPtr<CefValue> tag = CefValue::Create()) {
    auto callbacks = std::make_shared<GameCallbacks>(9, timed_, false, "1.0", tag);
    std::string configuration = R"({"javaDir": ")" + testgame::JavaExecutable().string() +
                                R"(", "gameDir": "game"})";
    OnUi([&] {
      // commands are the test game's own arguments; the -cp pair goes to Java and lets it find
      // TestGame.
      controller_->AddGameInstance(callbacks, Dict(configuration), Dict(version), Dict("{}"),
                                   libraries, commands,
                                   {"-cp", testgame::ClassesDir().string()}, {}, 1000, false);
    });
    EXPECT_TRUE(WaitForOutcome(*browser_));
    std::vector<CefRefPtr<CefListValue>> ready = Callbacks(*browser_, "ready");
    EXPECT_EQ(ready.size(), 1u) << (FailedCodes(*browser_).empty() ? "" : FailedCodes(*browser_)[0]);
    // Without a ready callback there is no id; -1 makes the caller's check for 0 fail and ends its
    // test.
    return ready.empty() ? -1 : ready[0]->GetInt(0);
  }

  // Also returns true on failed, so that a failed launch does not use up the 60 seconds. A true
  // result therefore does not prove that the named callback arrived; callers check the messages
  // afterwards.
  bool WaitForEnd(const std::string& name) {
    return browser_->WaitUntil(
        [&](const std::vector<RecordingBrowser::Message>& messages) {
          return HasCallback(messages, name) || HasCallback(messages, "failed");
        },
        std::chrono::seconds(60));
  }

  std::shared_ptr<RecordingDelegate> delegate_;
  std::shared_ptr<GameController> controller_;
  CefRefPtr<TimedBrowser> timed_;
  // Games that reach their process; each end is handled before the controller goes.
  int gamesStarted_ = 0;
};

TEST_F(EndToEndTest, InstanceDownloadsExtractsPlaysLogsAndFinishes) {
  std::string natives = ZipWriter::Archive({{"libgame.so", "native bits"}, {"META-INF/x", "m"}});
  Serve("store/natives.jar", natives);
  GameLibrary native = Library(R"({"name": "g:natives:1", "classifier": "natives-linux",
      "extract": {"exclude": ["META-INF/"]}, "downloads": {"classifiers": {"natives-linux":
      {"size": )" + std::to_string(natives.size()) + R"(, "sha1": ")" + Sha1Of(natives) +
      R"(", "url": ")" + server_->Url("/store/natives.jar") + R"("}}}})");
  // The log configuration has no digest, so the slow body is taken as it comes.
  std::string logging = R"(, "logging": {"client": {"type": "log4j2-xml",
      "argument": "-Dlog4j.configurationFile=${path}", "file": {"id": "client-1.xml",
      "url": ")" + server_->Url("/_test/slow-chunked/8/150") + R"("}}})";

  int id = AddAndPrepare(Version(logging), {native}, {"--xml", "3"});
  ASSERT_EQ(id, 0);
  CefRefPtr<RecordingBrowser> listener = new RecordingBrowser();
  // The listener is registered on the IO thread and before the start, so that it is in place for
  // the first lines of the launch.
  ASSERT_TRUE(threads_->RunAndWait(TID_IO, [&] { controller_->RegisterLogListener(id, listener); }));
  OnUi([&] { controller_->StartGameInstance(id); });

  // Set before the first check that can leave the test after the start, so TearDown waits for the
  // end even then.
  gamesStarted_ = 1;
  ASSERT_TRUE(WaitForEnd("finished"));
  // Downloading and extracting both arrive as progress, and CallbackNames folds them into one
  // entry.
  EXPECT_EQ(CallbackNames(*browser_),
            (std::vector<std::string>{"ready", "progress", "playing", "finished"}));
  auto downloading = timed_->ProgressWithStatus("downloading");
  ASSERT_GE(downloading.size(), 3u);
  for (size_t i = 1; i < downloading.size(); ++i) {
    EXPECT_GE(downloading[i].at - downloading[i - 1].at, std::chrono::milliseconds(150));
  }
  auto extracting = timed_->ProgressWithStatus("extracting");
  ASSERT_GE(extracting.size(), 1u);
  EXPECT_EQ(extracting[0].currentFilename, "natives-1-natives-linux.jar");
  // The two stages do not overlap: the first extracting report is later than the last downloading
  // one.
  EXPECT_GT(extracting[0].at, downloading.back().at);

  // The log goes to another browser than the callbacks, so seeing finished there does not mean
  // that all lines are in here. The last event is waited for; the earlier ones must then be in the
  // snapshot.
  ASSERT_TRUE(listener->WaitUntil([](const std::vector<RecordingBrowser::Message>& messages) {
    return HasLine(messages, "event 3");
  }));
  auto logged = listener->Messages();
  EXPECT_TRUE(HasLine(logged, "event 1"));
  EXPECT_TRUE(HasLine(logged, "event 2"));
  EXPECT_TRUE(HasLine(logged, "Starting!"));

  // A normal end with no window asking to reopen: the host checks whether it may close.
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (delegate_->closeChecks == 0 && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_EQ(delegate_->closeChecks, 1);
  bool canClose = false;
  OnUi([&] { canClose = controller_->CanClose(); });
  EXPECT_TRUE(canClose);
  // Equal sizes show that the slow body was stored to its end.
  EXPECT_EQ(fs::file_size(workDir_ / "assets/log_configs/client-1.xml"),
            SlowChunkedBody(8).size());
}

TEST_F(EndToEndTest, RunningGameIsHandedToANewWindowWithItsTag) {
  CefRefPtr<CefValue> tag = CefValue::Create();
  tag->SetString("page tag");
  // The sleep keeps the game running while the new window is attached.
  int id = AddAndPrepare(Version(""), {}, {"--sleep", "3000"}, tag);
  ASSERT_EQ(id, 0);
  gamesStarted_ = 1;
  OnUi([&] { controller_->StartGameInstance(id); });
  ASSERT_TRUE(browser_->WaitUntil([](const std::vector<RecordingBrowser::Message>& messages) {
    return HasCallback(messages, "playing");
  }));
  CefRefPtr<RecordingBrowser> window = new RecordingBrowser();
  bool canClose = true;
  OnUi([&] {
    // Both calls share one UI task, so that no other work on the UI thread comes between the
    // handover and the question.
    controller_->ReinstanceGames(window);
    canClose = controller_->CanClose();
  });
  EXPECT_FALSE(canClose);
  auto messages = window->MessagesNamed("reinstance_callback");
  ASSERT_EQ(messages.size(), 1u);
  // Running games are listed in a dictionary whose keys are instance ids as text, here "0", with
  // the tag given to GameCallbacks as the value.
  CefRefPtr<CefDictionaryValue> running = messages[0].arguments->GetList(1)->GetDictionary(0);
  EXPECT_EQ(running->GetString("0").ToString(), "page tag");
  ASSERT_TRUE(WaitForEnd("finished"));
  ASSERT_TRUE(window->WaitForCount("reinstance_callback", 2));
  EXPECT_EQ(window->MessagesNamed("reinstance_callback")[1].arguments->GetString(0).ToString(),
            "finished");
}

TEST_F(EndToEndTest, CrashingGameEndsInCrashedWithItsReport) {
  fs::path report = root_ / "crash-report.txt";
  int id = AddAndPrepare(Version(""), {}, {"--crash-report", report.string(), "--exit", "3"});
  ASSERT_EQ(id, 0);
  gamesStarted_ = 1;
  OnUi([&] { controller_->StartGameInstance(id); });
  ASSERT_TRUE(WaitForEnd("crashed"));
  std::vector<CefRefPtr<CefListValue>> crashed = Callbacks(*browser_, "crashed");
  // WaitForEnd may also have returned on failed, so the count is checked before crashed[0] is
  // read.
  ASSERT_EQ(crashed.size(), 1u);
  EXPECT_EQ(crashed[0]->GetString(1).ToString(), "1.0");
  EXPECT_EQ(crashed[0]->GetString(2).ToString(), ReadFile(report));
  // Rules out that the comparison above matched two empty strings.
  EXPECT_FALSE(crashed[0]->GetString(2).ToString().empty());
  EXPECT_EQ(crashed[0]->GetString(3).ToString(), report.string());
}

TEST_F(EndToEndTest, ThirdOfFiveDownloadsFailingStopsEverything) {
  std::vector<GameLibrary> libraries;
  for (int i = 1; i <= 5; ++i) {
    libraries.push_back(ServedLibrary("lib" + std::to_string(i), "content " + std::to_string(i),
                                      i != 3));
  }
  // No game process comes up in this test, so gamesStarted_ stays 0 and TearDown waits for no end.
  int id = AddAndPrepare(Version(""), libraries, {});
  ASSERT_EQ(id, 0);
  CefRefPtr<RecordingBrowser> listener = new RecordingBrowser();
  ASSERT_TRUE(threads_->RunAndWait(TID_IO, [&] { controller_->RegisterLogListener(id, listener); }));
  OnUi([&] { controller_->StartGameInstance(id); });
  ASSERT_TRUE(browser_->WaitUntil([](const std::vector<RecordingBrowser::Message>& messages) {
    return HasCallback(messages, "failed");
  }));
  // The launch ends after its failure went out; wait for it before looking at the store.
  ASSERT_TRUE(listener->WaitUntil([](const std::vector<RecordingBrowser::Message>& messages) {
    return HasLine(messages, "Downloads failed");
  }));
  EXPECT_EQ(CountCallbacks(*browser_, "failed"), 1u);
  EXPECT_EQ(FailedCodes(*browser_, 0), std::vector<std::string>{"failed_to_download"});
  EXPECT_EQ(server_->CountRequests("/store/lib4.jar"), 0u);
  EXPECT_EQ(server_->CountRequests("/store/lib5.jar"), 0u);
  // One request means that the failed download is not tried again.
  EXPECT_EQ(server_->CountRequests("/store/lib3.jar"), 1u);
  EXPECT_EQ(CountCallbacks(*browser_, "playing"), 0u);
}

}  // namespace
}  // namespace instances_test
