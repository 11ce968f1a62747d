/*
 * Checks what the launcher settles as a process starts: the role its command line gives it, the
 * user agent it sends and where its log goes. Roles are tested from a table whose rows are parsed
 * into real command lines and then classified. The log tests share a fixture with a fresh work
 * directory and check the side effect along with the returned path, since asking for the location
 * also deletes an old log file.
 */
#include "shared/ui/LauncherApp.h"

#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include <boost/filesystem/operations.hpp>
#include <gtest/gtest.h>

namespace fs = boost::filesystem;

namespace {

CefRefPtr<CefCommandLine> CommandLineOf(const std::vector<const char*>& argv) {
  CefRefPtr<CefCommandLine> commandLine = CefCommandLine::CreateCommandLine();
  commandLine->InitFromArgv(static_cast<int>(argv.size()), argv.data());
  return commandLine;
}

struct ClassificationCase {
  std::vector<const char*> argv;
  LauncherApp::ProcessType expected;
};

// Without a type switch the process is the browser, whatever else is on the line. Once the switch
// is there, its value must match exactly, case included: an empty, missing or unknown value gives
// PROCESS_OTHER, not the browser.
TEST(LauncherAppTest, ClassifiesProcessesByTheirTypeSwitch) {
  const std::vector<ClassificationCase> cases = {
      {{"renderhost"}, LauncherApp::PROCESS_BROWSER},
      {{"renderhost", "--launcherui", "extra"}, LauncherApp::PROCESS_BROWSER},
      {{"renderhost", "--type=renderer"}, LauncherApp::PROCESS_RENDERER},
      {{"renderhost", "--type=zygote"}, LauncherApp::PROCESS_ZYGOTE},
      {{"renderhost", "--type=gpu-process"}, LauncherApp::PROCESS_OTHER},
      {{"renderhost", "--type="}, LauncherApp::PROCESS_OTHER},
      {{"renderhost", "--type"}, LauncherApp::PROCESS_OTHER},
      {{"renderhost", "--type=Renderer"}, LauncherApp::PROCESS_OTHER},
      {{"renderhost", "--type=ZYGOTE"}, LauncherApp::PROCESS_OTHER},
      {{"renderhost", "--type=renderer", "--launcherui"}, LauncherApp::PROCESS_RENDERER},
  };
  for (const auto& c : cases) {
    std::string line;
    for (const char* arg : c.argv) line += std::string(arg) + " ";
    EXPECT_EQ(LauncherApp::GetProcessType(CommandLineOf(c.argv)), c.expected) << line;
  }
}

// The revision is cut to ten hex digits and the system version must have three numeric parts.
TEST(LauncherAppTest, UserAgentNamesTheLauncherItsRevisionAndThePlatform) {
  const std::string agent = LauncherApp::GetUserAgent();
  EXPECT_TRUE(std::regex_match(
      agent, std::regex(R"(Tessarion Launcher/2\.1\.1433 \([0-9a-f]{10}\) Mac OS X \(\d+\.\d+\.\d+; x86_64\))")))
      << agent;
}

class LogLocationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Each percent sign becomes a random hex digit, so runs side by side don't share a folder.
    workDir = fs::temp_directory_path() / fs::unique_path("log-location-%%%%-%%%%");
    fs::create_directories(workDir);
  }
  void TearDown() override { fs::remove_all(workDir); }

  fs::path workDir;
};

TEST_F(LogLocationTest, RemovesTheLogOfTheRunBefore) {
  const fs::path log = workDir / "launcher_log.txt";
  std::ofstream(log.string()) << "previous run";

  EXPECT_EQ(LauncherApp::GetLogLocation(workDir), log);
  EXPECT_FALSE(fs::exists(log));
}

// The clearing applies to a file: a folder with the log's name keeps its contents, and the same
// path is still returned.
TEST_F(LogLocationTest, KeepsAFolderOfThatName) {
  const fs::path log = workDir / "launcher_log.txt";
  fs::create_directory(log);
  std::ofstream((log / "inside").string()) << "kept";

  EXPECT_EQ(LauncherApp::GetLogLocation(workDir), log);
  EXPECT_TRUE(fs::is_directory(log));
  EXPECT_TRUE(fs::exists(log / "inside"));
}

// Nothing to delete is fine, and so is a missing folder. An empty work directory gives the bare
// file name, a relative path.
TEST_F(LogLocationTest, MissingLogOrWorkDirIsNoError) {
  EXPECT_EQ(LauncherApp::GetLogLocation(workDir), workDir / "launcher_log.txt");
  EXPECT_EQ(LauncherApp::GetLogLocation(workDir / "missing"),
            workDir / "missing" / "launcher_log.txt");
  EXPECT_EQ(LauncherApp::GetLogLocation(fs::path()), fs::path("launcher_log.txt"));
}

}  // namespace
