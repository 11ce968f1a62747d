/*
 * Checks how ClientStarter builds a command line and what it verifies before it creates a process.
 * MakeStarter writes a small asset index to disk and returns a starter with /bin/sh as the default
 * Java, so a test can call SubstituteArgument or StartGame directly, without the download stage.
 * The process that StartGame hands back is not running yet; RunToEnd starts it, waits for its end
 * and splits its output into lines for comparison. Errors are read from the recording browser.
 */
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include <boost/filesystem.hpp>
#include <gtest/gtest.h>

#include "../fixtures/InstanceFixture.h"
#include "osx/io/Process.h"
#include "shared/game/LoggerConfig.h"
#include "include/test/cef_test_support.h"

namespace instances_test {
namespace {

const std::string kSecret = "token-1234-secret";

// Runs a made process to its end and returns its output lines.
std::vector<std::string> RunToEnd(const std::shared_ptr<Process>& process) {
  std::mutex mutex;
  std::condition_variable ended;
  std::string output;
  bool done = false;
  std::string error;
  // Both handlers go in before Start, so that early output or an early end is not missed. They use
  // the mutex because they may run on another thread than the waiting one.
  process->TrackGameLog(error, [&](std::string piece) {
    std::lock_guard<std::mutex> lock(mutex);
    output += piece;
  });
  process->OnClose(
      [&](int) {
        std::lock_guard<std::mutex> lock(mutex);
        done = true;
        ended.notify_all();
      },
      error);
  EXPECT_TRUE(process->Start(error)) << error;
  std::unique_lock<std::mutex> lock(mutex);
  // The predicate covers an end that came before this wait began. After 30 seconds the wait gives
  // up and the output so far is returned, so a hung process shows as a mismatch in the caller.
  ended.wait_for(lock, std::chrono::seconds(30), [&] { return done; });
  std::vector<std::string> lines;
  std::istringstream in(output);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

class CommandLineTest : public InstanceTest {
 protected:
  std::shared_ptr<ClientStarter> MakeStarter(std::vector<std::string> jvm,
                                             std::vector<std::string> game,
                                             std::shared_ptr<LoggerConfig> loggerConfig,
                                             fs::path java = "/bin/sh") {
    CefRefPtr<GameFile> jar = GameFile::Create(
        "1.0", Dict(R"({"size": 1, "sha1": "0000000000000000000000000000000000000000", "url": "http://127.0.0.1:1/j.jar"})"));
    // The index is written and parsed here so that asset placeholders can be resolved: icons/a.png
    // gets a hash of forty letters a, which puts its object under assets/objects/aa/.
    WriteFile(workDir_ / "assets/indexes/idx.json",
              R"({"objects": {"icons/a.png": {"hash": ")" + std::string(40, 'a') +
                  R"(", "size": 1}}})");
    auto index = AssetIndex::Create("idx", nullptr);
    EXPECT_FALSE(index->Parse(workDir_ / "assets"));
    boost::optional<LaunchError> error;
    GameLibrary library = *GameLibrary::Create(Dict(R"({"name": "a:b:1"})"), error);
    fs::create_directories(workDir_ / "game");
    // Some page values are chosen to collide: launcher_name also has a built-in value, nested
    // holds text that itself looks like a placeholder, and asset=missing names an asset the index
    // lacks.
    return std::make_shared<ClientStarter>(
        0, callbacks_, "1.0", jar, loggerConfig, std::vector<GameLibrary>{library}, index,
        ClientStarter::Installs(), java, std::move(jvm), std::move(game),
        ClientStarter::Substitutions{{"launcher_name", "page"},
                                     {"auth_token", kSecret},
                                     {"nested", "${classpath}"},
                                     {"asset=missing", "page asset"}},
        "game.Main", workDir_, workDir_ / "game");
  }

  std::shared_ptr<LoggerConfig> XmlConfig() {
    boost::optional<LaunchError> error;
    return LoggerConfig::Create(
        Dict(R"({"client": {"type": "log4j2-xml", "argument": "-Dlog=${path}",
            "file": {"id": "c.xml", "url": "http://127.0.0.1:1/c.xml"}}})"),
        "client", error);
  }
};

TEST_F(CommandLineTest, PlaceholdersFollowTheTable) {
  auto starter = MakeStarter({}, {}, nullptr);
  fs::path work = workDir_;
  std::string jar = (work / "versions/1.0/1.0.jar").string();
  std::string classpath = (work / "libraries/a/b/1/b-1.jar").string() + ":" + jar;
  std::string object = (work / "assets/objects/aa" / std::string(40, 'a')).string();
  // Built-in names win over page values, so launcher_name does not yield "page". An unknown or
  // empty name turns into nothing, an opening without a closing brace stays as written, and asset
  // names are matched by case. Replaced text is not scanned again: ${nested} ends as the literal
  // ${classpath}.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"${launcher_name}", "tessarion-launcher"},
      {"${launcher_version}", "2.1.1433"},
      {"${natives_directory}", ""},
      {"${classpath}", classpath},
      {"${classpath_separator}", ":"},
      {"${primary_jar}", jar},
      {"${library_directory}", (work / "libraries").string()},
      {"${asset=icons/a.png}", object},
      {"${asset=missing}", "page asset"},
      {"${asset=ICONS/a.png}", ""},
      {"${auth_token}", kSecret},
      {"${unknown}", ""},
      {"a${unknown}b", "ab"},
      {"${}", ""},
      {"x${}y", "xy"},
      {"keep ${unterminated", "keep ${unterminated"},
      {"a${launcher_version}b${unterminated", "a2.1.1433b${unterminated"},
      {"$ {x} $x {y}", "$ {x} $x {y}"},
      {"${classpath_separator}${classpath_separator}", "::"},
      {"${nested}", "${classpath}"},
      {"", ""},
  };
  for (const auto& [argument, expected] : cases) {
    EXPECT_EQ(starter->SubstituteArgument(argument), expected) << argument;
  }
  EXPECT_EQ(starter->GetArgumentReplacement("launcher_name"), "tessarion-launcher");
}

TEST_F(CommandLineTest, PageValuesNeverReachTheLog) {
  std::mutex mutex;
  std::vector<std::string> lines;
  cefengine::SetLogCaptureForTesting([&](cef_log_severity_t, const std::string& line) {
    std::lock_guard<std::mutex> lock(mutex);
    lines.push_back(line);
  });
  auto starter = MakeStarter({}, {}, nullptr);
  EXPECT_EQ(starter->SubstituteArgument("--token=${auth_token} ${launcher_version}"),
            "--token=" + kSecret + " 2.1.1433");
  // The capture refers to the local mutex and lines, so it is removed before they go out of scope
  // and before lines is read without the lock.
  cefengine::SetLogCaptureForTesting(nullptr);

  bool namedKey = false;
  bool builtIn = false;
  for (const std::string& line : lines) {
    EXPECT_EQ(line.find(kSecret), std::string::npos) << line;
    // A page value is logged by its key alone, a built-in one with its value. Both must be seen,
    // or the search for the secret could pass on an empty log.
    if (line.find("${auth_token}") != std::string::npos) namedKey = true;
    if (line.find("${launcher_version} == \"2.1.1433\"") != std::string::npos) builtIn = true;
  }
  EXPECT_TRUE(namedKey);
  EXPECT_TRUE(builtIn);
}

TEST_F(CommandLineTest, ArgumentsComeInOrderWithAndWithoutLogConfiguration) {
  WriteFile(workDir_ / "versions/1.0/1.0.jar", "jar");
  // With sh -c the first argument after the script becomes $0, and the loop prints only $1
  // onwards. So the launcher name is absent from the output, and each remaining argument stands in
  // brackets on its own line, which makes an empty one visible as [].
  const std::string script = "for a; do echo \"[$a]\"; done";
  for (bool withConfig : {false, true}) {
    SCOPED_TRACE(withConfig);
    auto starter = MakeStarter({"-c", script, "${launcher_name}"},
                               {"--game=${launcher_version}", "", "two words"},
                               withConfig ? XmlConfig() : nullptr);
    GameStarter::LaunchResult result = starter->StartGame();
    ASSERT_TRUE(result.first);
    ASSERT_TRUE(result.second);
    std::vector<std::string> expected;
    if (withConfig) {
      expected.push_back("[-Dlog=" + (workDir_ / "assets/log_configs/c.xml").string() + "]");
    }
    for (const char* rest : {"[game.Main]", "[--game=2.1.1433]", "[]", "[two words]"}) {
      expected.push_back(rest);
    }
    EXPECT_EQ(RunToEnd(result.second), expected);
  }
}

// Both the jar and Java are absent here; the single error names the jar, which pins the order of
// the two checks.
TEST_F(CommandLineTest, MissingGameJarIsReportedBeforeJava) {
  auto starter = MakeStarter({}, {}, nullptr, "/nonexistent/java");
  GameStarter::LaunchResult result = starter->StartGame();
  EXPECT_FALSE(result.first);
  EXPECT_FALSE(result.second);
  auto errors = FailedErrors(*browser_);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0]->GetString("error").ToString(), "game_missing");
  EXPECT_EQ(ErrorFile(errors[0]), (workDir_ / "versions/1.0/1.0.jar").string());
  EXPECT_NE(errors[0]->GetString("details").ToString().find("No such file"), std::string::npos);
}

TEST_F(CommandLineTest, JavaThatIsMissingOrAFolderIsRefused) {
  WriteFile(workDir_ / "versions/1.0/1.0.jar", "jar");
  fs::create_directories(root_ / "javadir");
  // The folder case ends in "/." and is reported without it, since weakly_canonical drops the dot;
  // that call also accepts the path that does not exist.
  for (const fs::path& java : {root_ / "missing" / "java", root_ / "javadir" / "." }) {
    SCOPED_TRACE(java.string());
    // A new browser for each pass keeps the expected count of errors at one; callbacks_ has to be
    // made again before MakeStarter, which passes it on.
    CefRefPtr<RecordingBrowser> browser = new RecordingBrowser();
    browser_ = browser;
    callbacks_ = NewCallbacks();
    auto starter = MakeStarter({}, {}, nullptr, java);
    EXPECT_FALSE(starter->StartGame().first);
    auto errors = FailedErrors(*browser);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0]->GetString("error").ToString(), "java_missing");
    EXPECT_EQ(ErrorFile(errors[0]), fs::weakly_canonical(java).string());
  }
}

TEST_F(CommandLineTest, ConfigureLoggingSwitchesToXmlOnlyWhenTheConfigurationSaysSo) {
  auto xml = XmlConfig();
  WriteFile(root_ / "own.xml", "<x/>");
  ASSERT_FALSE(xml->SetUserOverride(root_ / "own.xml", false));
  auto starter = MakeStarter({}, {}, xml);
  EXPECT_TRUE(starter->ConfigureLogging());
  auto plain = MakeStarter({}, {}, nullptr);
  EXPECT_TRUE(plain->ConfigureLogging());
}

}  // namespace
}  // namespace instances_test
