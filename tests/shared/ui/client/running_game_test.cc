// A game that runs keeps the launcher alive with no window: the launcher hides, and the game's
// end either reopens the launcher window (when the page asked for that) or quits.
#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>

#include <boost/filesystem.hpp>
#include <gtest/gtest.h>

#include "LauncherSession.h"
#include "include/cef_parser.h"
#include "shared/game/GameCallbacks.h"
#include "shared/game/GameController.h"
#include "shared/io/SHA1.h"
#include "support/game/RecordingBrowser.h"
#include "support/http/TestHttpServer.h"

namespace {

namespace fs = boost::filesystem;

// Content of the served jar and source of the size and hash in the version record, so the three
// agree. The array also holds a terminating zero, hence the sizeof minus 1 in StartGame: 14 bytes.
const char kClientJar[] = "the client jar";

// Gives null when the text isn't valid JSON.
CefRefPtr<CefDictionaryValue> Dict(const std::string& json) {
  CefRefPtr<CefValue> value = CefParseJSON(json, JSON_PARSER_RFC);
  return value ? value->GetDictionary() : nullptr;
}

// The temporary stream closes at the end of the statement, so the file is complete on return.
// Empty content still creates the file, which EndGame depends on.
void WriteFile(const fs::path& path, const std::string& content) {
  fs::create_directories(path.parent_path());
  std::ofstream(path.string(), std::ios::binary) << content;
}

// The callback's name is the second argument of a game_callback message; messages of other kinds
// are skipped.
bool HasCallback(const std::vector<RecordingBrowser::Message>& messages, const std::string& name) {
  for (const auto& message : messages) {
    if (message.name == "game_callback" && message.arguments->GetString(1).ToString() == name)
      return true;
  }
  return false;
}

// The game stand-in runs until the test lets it end.
class RunningGameTest : public LauncherSessionTest {
 protected:
  // The server must be running before its address goes into the environment, and the environment
  // must be set before a test calls Run and the launcher looks for its downloads.
  void SetUp() override {
    LauncherSessionTest::SetUp();
    const fs::path store = folder / "store";
    WriteFile(store / "versions/1.0/1.0.jar", kClientJar);
    // An index without objects leaves no assets to fetch.
    WriteFile(store / "indexes/legacy.json", R"({"objects": {}})");
    server = std::make_unique<test::TestHttpServer>(store);
    server->Start();
    setenv("TESSARION_VERSIONS_BASE_URL", server->Url("/versions/").c_str(), 1);
    setenv("TESSARION_ASSET_INDEX_BASE_URL", server->Url("/indexes/").c_str(), 1);
    game = folder / "game.sh";
    // The script sleeps in short steps until a file named like itself plus .end exists, then exits
    // with 0, which is a normal end of the game.
    WriteFile(game, "#!/bin/sh\nwhile [ ! -e \"$0.end\" ]; do sleep 0.02; done\nexit 0\n");
    chmod(game.c_str(), 0755);
  }

  // The addresses are dropped from the environment so that later tests in this process don't try
  // to reach a stopped server.
  void TearDown() override {
    unsetenv("TESSARION_VERSIONS_BASE_URL");
    unsetenv("TESSARION_ASSET_INDEX_BASE_URL");
    server->Stop();
    LauncherSessionTest::TearDown();
  }

  // Adds and starts an instance; the page that asked for it is |page|.
  void StartGame(CefRefPtr<RecordingBrowser> page, bool reopenAfterClose) {
    auto callbacks =
        std::make_shared<GameCallbacks>(1, page, reopenAfterClose, "1.0", CefValue::Create());
    const std::string version =
        R"({"id": "1.0", "mainClass": "Game", "downloads": {"client": {"size": )" +
        std::to_string(sizeof(kClientJar) - 1) + R"(, "sha1": ")" + SHA1::from_string(kClientJar) +
        R"(", "url": ")" + server->Url("/versions/1.0/1.0.jar") + R"("}}})";
    // The script is given as the Java program, so launching the game runs the script in its place.
    const std::string configuration =
        R"({"javaDir": ")" + game.string() + R"(", "gameDir": "game"})";
    OnUi([&] {
      Handler()->GetGameController().AddGameInstance(callbacks, Dict(configuration), Dict(version),
                                                     Dict("{}"), {}, {}, {}, {}, 1000, false);
    });
    // Failure also ends the wait, so a broken download is reported right away by the assertion
    // below instead of by running out of time.
    ASSERT_TRUE(page->WaitUntil([](const auto& messages) {
      return HasCallback(messages, "ready") || HasCallback(messages, "failed");
    }));
    ASSERT_FALSE(HasCallback(page->Messages(), "failed"));
    // The instance's id is the first entry of the list in the third argument. Taking the first
    // callback works because each game in the test gets a new recording page.
    const int id = page->MessagesNamed("game_callback")[0].arguments->GetList(2)->GetInt(0);
    OnUi([&] { Handler()->GetGameController().StartGameInstance(id); });
    ASSERT_TRUE(page->WaitUntil([](const auto& messages) {
      return HasCallback(messages, "playing") || HasCallback(messages, "failed");
    }));
    ASSERT_TRUE(HasCallback(page->Messages(), "playing"));
  }

  // Creates the file the script polls for. It stays on disk, so LetTheNextGameRun has to remove it
  // before another StartGame, or that game would end at once.
  void EndGame() { WriteFile(fs::path(game.string() + ".end"), ""); }
  void LetTheNextGameRun() { fs::remove(fs::path(game.string() + ".end")); }

  void CloseLauncherWindow() {
    // False asks for an ordinary close rather than a forced one, as when a user closes the window.
    OnUi([&] { Handler()->GetLauncherBrowser()->GetHost()->CloseBrowser(false); });
  }

  bool WaitForLauncherPage() {
    return WaitForWindows([](const std::vector<cefengine::HeadlessWindowState>& windows) {
      return WithTitle(windows, "Launcher page").size() == 1;
    });
  }

  std::unique_ptr<test::TestHttpServer> server;
  fs::path game;
};

// Runs two games in one session: the first asks for the launcher to come back, the second doesn't.
// Both times the launcher window is closed while the game still runs.
TEST_F(RunningGameTest, HidesWhileTheGameRunsThenReopensOrQuitsAtItsEnd) {
  Run([&] {
    ASSERT_TRUE(WaitForLauncherPage());

    // The page asked for the launcher to come back when its game ends.
    CefRefPtr<RecordingBrowser> page = new RecordingBrowser();
    StartGame(page, true);
    CloseLauncherWindow();
    ASSERT_TRUE(WaitForLog("Hiding launcher!"));
    // An empty task that waits its turn on the UI thread: once it has run, the task that logged
    // the line above has finished, so the state checked next is settled.
    OnUi([] {});
    EXPECT_FALSE(cefengine::IsApplicationShown());
    EXPECT_TRUE(cefengine::ListHeadlessWindows().empty());
    EndGame();
    ASSERT_TRUE(page->WaitUntil([](const auto& messages) { return HasCallback(messages, "finished"); }));
    // The window made at startup logged this line once, so a second occurrence means the window
    // was reopened.
    ASSERT_TRUE(WaitForLog("Creating launcher window.", 2));
    ASSERT_TRUE(WaitForLauncherPage());
    EXPECT_TRUE(cefengine::IsApplicationShown());

    // Without that request, the end of the last thing running ends the launcher.
    LetTheNextGameRun();
    // A new recorder, because the first one still holds ready and playing messages that would
    // satisfy StartGame's waits too early.
    CefRefPtr<RecordingBrowser> second = new RecordingBrowser();
    StartGame(second, false);
    CloseLauncherWindow();
    ASSERT_TRUE(WaitForLog("Hiding launcher!", 2));
    // Hiding alone must not shut the launcher down while the game runs, so this is checked before
    // the game is told to end.
    EXPECT_EQ(CountLog("Shutting down!"), 0u);
    EndGame();
    EXPECT_TRUE(WaitForLog("Shutting down!"));
  });
  // Counted after Run has returned: one window from startup and one reopened. A third would mean
  // the second game's end had brought the launcher back as well.
  EXPECT_EQ(CountLog("Creating launcher window."), 2u);
  EXPECT_EQ(CountLog("Shutting down!"), 1u);
}

}  // namespace
