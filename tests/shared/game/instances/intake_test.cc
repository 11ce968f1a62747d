/*
 * Feeds version, configuration and install dictionaries to GameController::CreateStarter and
 * checks the outcome: a starter, or a null pointer together with a "failed" message in the
 * recording browser. A table covers requests refused for their content; the tests after it look at
 * the file system and at the defaults an accepted request gets. Prepare is not called here, so the
 * results come from intake alone.
 */
#include <string>
#include <vector>

#include <boost/filesystem.hpp>
#include <gtest/gtest.h>

#include "../fixtures/InstanceFixture.h"
#include "shared/game/AssetIndex.h"
#include "shared/game/ClientStarter.h"
#include "shared/game/Downloadable.h"
#include "shared/game/GameController.h"

namespace instances_test {
namespace {

const char kConfiguration[] = R"({"javaDir": "/usr/bin/java", "gameDir": "game"})";

// One row of the refusal table. The three strings are JSON texts that Dict turns into
// dictionaries, |name| labels the row in a failure trace and |code| is the expected error code.
struct Refusal {
  const char* name;
  std::string version;
  std::string configuration;
  std::string installs;
  const char* code;
};

class IntakeTest : public InstanceTest {
 protected:
  // Messages land in |browser_| through the fixture's |callbacks_| and add up, so a test that
  // calls this twice sees the messages of both calls.
  std::shared_ptr<GameStarter> Intake(const std::string& version,
                                      const std::string& configuration = kConfiguration,
                                      const std::string& installs = "{}") {
    return GameController::CreateStarter(0, callbacks_, Dict(configuration), Dict(version),
                                         Dict(installs), {}, {}, {}, {}, workDir_);
  }
};

// |extra| goes in before the closing brace and must bring its own leading comma: , "jar": "base"
// gives {"id": "1.0", "mainClass": "game.Main", "jar": "base"}. An empty |extra| leaves just the
// id and the main class.
std::string Version(const std::string& extra) {
  return R"({"id": "1.0", "mainClass": "game.Main")" + extra + "}";
}

TEST_F(IntakeTest, RefusesMalformedRequestsWithOneFailedAndNoStarter) {
  // A row holds one fault, so that its code points at one check. A gameDir that is absent counts
  // as corrupt_version, while an empty one has its own code, invalid_game_dir.
  const std::vector<Refusal> cases = {
      {"no id", R"({"mainClass": "m"})", kConfiguration, "{}", "corrupt_version"},
      {"id not a string", R"({"id": 3, "mainClass": "m"})", kConfiguration, "{}",
       "corrupt_version"},
      {"empty id", R"({"id": "", "mainClass": "m"})", kConfiguration, "{}", "corrupt_version"},
      {"dot id", R"({"id": ".", "mainClass": "m"})", kConfiguration, "{}", "corrupt_version"},
      {"dot-dot id", R"({"id": "..", "mainClass": "m"})", kConfiguration, "{}",
       "corrupt_version"},
      {"id with slash", R"({"id": "../x", "mainClass": "m"})", kConfiguration, "{}",
       "corrupt_version"},
      {"id with NUL", R"({"id": "a\u0000b", "mainClass": "m"})", kConfiguration, "{}",
       "corrupt_version"},
      {"jar leaving versions", Version(R"(, "jar": "..")"), kConfiguration, "{}",
       "corrupt_version"},
      {"jar not a string", Version(R"(, "jar": [])"), kConfiguration, "{}", "corrupt_version"},
      {"assets with slash", Version(R"(, "assets": "a/b")"), kConfiguration, "{}",
       "corrupt_version"},
      {"empty assets", Version(R"(, "assets": "")"), kConfiguration, "{}", "corrupt_version"},
      {"no mainClass", R"({"id": "1.0"})", kConfiguration, "{}", "corrupt_version"},
      {"downloads a list", Version(R"(, "downloads": [])"), kConfiguration, "{}",
       "corrupt_version"},
      {"client a string", Version(R"(, "downloads": {"client": "x"})"), kConfiguration, "{}",
       "corrupt_version"},
      {"assetIndex a list", Version(R"(, "assetIndex": [1])"), kConfiguration, "{}",
       "corrupt_version"},
      {"logging a string", Version(R"(, "logging": "x")"), kConfiguration, "{}",
       "corrupt_version"},
      {"no javaDir", Version(""), R"({"gameDir": "game"})", "{}", "corrupt_version"},
      {"no gameDir", Version(""), R"({"javaDir": "j"})", "{}", "corrupt_version"},
      {"install not text", Version(""), kConfiguration, R"({"1.0": 5})", "corrupt_version"},
      {"empty gameDir", Version(""), R"({"javaDir": "j", "gameDir": ""})", "{}",
       "invalid_game_dir"},
      {"corrupt logging", Version(R"(, "logging": {"client": []})"), kConfiguration, "{}",
       "corrupt_version"},
      {"own log config without logging", Version(""),
       R"({"javaDir": "j", "gameDir": "game", "logConfig": "my.xml"})", "{}",
       "log_config_not_supported"},
  };
  for (const Refusal& refusal : cases) {
    SCOPED_TRACE(refusal.name);
    // A new browser and new callbacks per row keep the counts below at one; with shared ones the
    // second row would already see two "failed" messages.
    CefRefPtr<RecordingBrowser> browser = new RecordingBrowser();
    auto callbacks = std::make_shared<GameCallbacks>(1, browser, false, "1.0", CefValue::Create());
    std::shared_ptr<GameStarter> starter = GameController::CreateStarter(
        0, callbacks, Dict(refusal.configuration), Dict(refusal.version), Dict(refusal.installs),
        {}, {}, {}, {}, workDir_);
    EXPECT_FALSE(starter);
    EXPECT_EQ(CountCallbacks(*browser, "failed"), 1u);
    EXPECT_EQ(FailedCodes(*browser), std::vector<std::string>{refusal.code});
    EXPECT_EQ(browser->Messages().size(), 1u);
  }
}

TEST_F(IntakeTest, MalformedRequestTouchesNothingOnDisk) {
  EXPECT_FALSE(Intake(R"({"id": "..", "mainClass": "m"})"));
  // kConfiguration names "game" as the game folder, so its absence shows that the version was
  // refused before the folder was made.
  EXPECT_FALSE(fs::exists(workDir_ / "game"));
}

TEST_F(IntakeTest, EmptyGameDirNamesNoFile) {
  EXPECT_FALSE(Intake(Version(""), R"({"javaDir": "j", "gameDir": ""})"));
  auto errors = FailedErrors(*browser_);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_FALSE(errors[0]->HasKey("file"));
}

TEST_F(IntakeTest, GameDirIsCreatedOneLevelBelowTheWorkDirectory) {
  // Intake has just "x" left to create, since the parent exists. The second request below names a
  // parent that does not exist and must fail instead of creating both levels.
  fs::create_directories(workDir_ / "games");
  auto starter = Intake(Version(R"(, "jar": "1.0", "downloads": {})"),
                        R"({"javaDir": "j", "gameDir": "games/x"})");
  ASSERT_TRUE(starter);
  EXPECT_TRUE(fs::is_directory(workDir_ / "games" / "x"));

  EXPECT_FALSE(Intake(Version(""), R"({"javaDir": "j", "gameDir": "missing/x"})"));
  auto errors = FailedErrors(*browser_);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0]->GetString("error").ToString(), "cant_create_directory");
  // The error holds the resolved path, so the work directory is canonicalized here too, in case a
  // symbolic link leads to it.
  EXPECT_EQ(ErrorFile(errors[0]), (fs::weakly_canonical(workDir_) / "missing" / "x").string());
}

TEST_F(IntakeTest, OwnLogConfigThatIsAFolderIsRefused) {
  fs::create_directories(root_ / "folder.xml");
  // Logging has to be described here, or the refusal would be log_config_not_supported, as in the
  // last row of the table.
  std::string logging = R"(, "logging": {"client": {"type": "log4j2-xml", "argument": "-D${path}",
      "file": {"id": "c.xml", "url": "http://127.0.0.1:1/c.xml"}}})";
  EXPECT_FALSE(Intake(Version(logging), std::string(R"({"javaDir": "j", "gameDir": "game",
      "logConfig": ")") + (root_ / "folder.xml").string() + R"("})"));
  EXPECT_EQ(FailedCodes(*browser_), std::vector<std::string>{"log_config_not_a_file"});
}

TEST_F(IntakeTest, JarKeyWinsOverTheClientDownloadAndAssetsDefaultToLegacy) {
  std::string version = Version(R"(, "jar": "base",
      "downloads": {"client": {"size": 5, "sha1": "abc", "url": "http://example.invalid/c.jar"}})");
  auto starter = std::dynamic_pointer_cast<ClientStarter>(Intake(version));
  ASSERT_TRUE(starter);
  EXPECT_EQ(browser_->Messages().size(), 0u);
  const auto& jar = starter->GetDownloadQueue().front();
  EXPECT_EQ(jar->displayName, "base.jar");
  EXPECT_EQ(jar->url, server_->Url("/versions/base/base.jar"));
  // The client download states 5 bytes, yet no size is expected: the description does not apply to
  // the jar that the "jar" key names.
  EXPECT_FALSE(jar->expectedSize);
  EXPECT_EQ(starter->GetAssetIndex()->GetName(), "legacy");
  EXPECT_EQ(starter->GetGameDir(), fs::weakly_canonical(workDir_ / "game"));
}

}  // namespace
}  // namespace instances_test
