/*
 * Checks the platform layer against a temporary bundle: where folders lie, how the runtime folders
 * are searched and cleared, and where alerts go. The fixture ties a log file to the platform
 * object, so tests can compare the exact text a call adds to the log. Several tests build a
 * Settings object first, as the calls under test take it. Environment variables and the working
 * directory belong to the whole process, so the order of steps inside a test matters.
 */
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include <boost/filesystem.hpp>
#include <gtest/gtest.h>

#include "startpad/configuration/Settings.h"
#include "startpad/files/LogFile.h"
#include "startpad/platform/PlatformOSX.h"
#include "support/startpad/StartpadEnvironment.h"

namespace {

namespace fs = boost::filesystem;
using Arguments = std::vector<std::string>;

// Resolves the link that Linux keeps to the running binary, giving an absolute path free of
// symbolic links to compare with.
std::string RunningProgram() {
  return fs::canonical("/proc/self/exe").string();
}

class PlatformTest : public testing::Test {
 protected:
  // Flushes first, because text still in the stream's buffer would be missing from the file. The
  // first three bytes, the log's byte order mark, are cut off; a log shorter than that makes
  // substr throw.
  std::string Log() {
    log_.file.stream.flush();
    return test::ReadFileBytes(environment_.temp().at("nativelog.txt")).substr(3);
  }

  // These three members depend on one another in this order: the environment provides the log's
  // path, and the platform is built on the log.
  test::StartpadEnvironment environment_;
  LogFile log_{environment_.temp().at("nativelog.txt"), false, false};
  PlatformOSX platform_{log_};
};

TEST_F(PlatformTest, ApplicationDataFolder) {
  setenv("XDG_DATA_HOME", "/data/home", 1);
  EXPECT_EQ("/data/home/tessarion", getOSXAppFolder());
  EXPECT_EQ("/data/home/tessarion", platform_.getAppDataFolder());
  setenv("HOME", "/home/player", 1);
  // An empty or relative value does not count as a data folder, so the path falls back to
  // .local/share under HOME.
  for (const char* ignored : {"", "relative/data"}) {
    setenv("XDG_DATA_HOME", ignored, 1);
    EXPECT_EQ("/home/player/.local/share/tessarion", getOSXAppFolder()) << ignored;
  }
  EXPECT_FALSE(fs::exists("/data/home/tessarion")) << "the folder is not created here";
}

TEST_F(PlatformTest, ExecutableAndApplicationDirectory) {
  struct Case {
    Arguments arguments;
    std::string executable;
    std::string appDir;
  };
  const std::string bundleContents = getMainBundlePath() + "/Contents";
  // A switch at the end of the list has no value and falls back to the running program or its
  // bundle. In the last row, --nativeExecutable is followed by another switch, which is not taken
  // as its value, so the startup path after it is still read.
  const std::vector<Case> cases = {
      {{"x", "--nativeExecutable", "/given/startpad", "--nativeStartupPath", "/given/Contents"},
       "/given/startpad",
       "/given/Contents"},
      {{"x", "--nativeExecutable"}, RunningProgram(), bundleContents},
      {{"x", "--nativeStartupPath"}, RunningProgram(), bundleContents},
      {{"x", "--nativeExecutable", "--nativeStartupPath", "/given/Contents"},
       RunningProgram(),
       "/given/Contents"},
  };
  for (const Case& c : cases) {
    const std::string label = testing::PrintToString(c.arguments);
    EXPECT_EQ(c.executable, platform_.getApplicationExecutableName(c.arguments)) << label;
    EXPECT_EQ(c.appDir, platform_.getApplicationDir(c.arguments)) << label;
  }
  // The test program runs outside a bundle: its own folder stands in for one.
  EXPECT_EQ(fs::path(RunningProgram()).parent_path().string(), getMainBundlePath());
}

TEST_F(PlatformTest, RuntimeFolders) {
  Arguments arguments = environment_.Arguments();
  Settings settings(&platform_, arguments);
  EXPECT_EQ("./runtime/jre-x64", platform_.getJavaDir(true, ".").path);
  EXPECT_EQ("/base/runtime/jre-x32", platform_.getJavaDir(false, "/base").path);
  EXPECT_EQ("", platform_.getLatestJava(true, ""));

  const std::string runtime = environment_.contents() + "/runtime/jre-x64";
  // A plain file in the runtime folder is not a version, so the lookup still answers with an empty
  // string.
  environment_.temp().write("Tessarion.app/Contents/runtime/jre-x64/not-a-folder", "");
  EXPECT_EQ("", platform_.getLatestJava(true, ""));
  fs::create_directories(runtime + "/1.8.0_74/bin");
  EXPECT_EQ("1.8.0_74", platform_.getLatestJava(true, ""));
  // The 32-bit lookup uses jre-x32, which does not exist here, so the version just created must
  // not show up.
  EXPECT_EQ("", platform_.getLatestJava(false, ""));

  fs::create_directories(runtime + "/1.8.0_60");
  // Created only after the lookups above, so the leftover folder with the higher number plays no
  // part in them.
  fs::create_directories(runtime + "/1.8.0_99_tmp");
  environment_.temp().write("Tessarion.app/Contents/runtime/jre-x64/download.tmp", "");
  environment_.temp().write("Tessarion.app/Contents/runtime/jre-x64/1.8.0_74/tmp-inside", "");
  // Clearing removes a matching folder as well as a matching file, but does not descend into the
  // versions that stay.
  platform_.clearTmpFiles(settings);
  EXPECT_FALSE(fs::exists(runtime + "/1.8.0_99_tmp"));
  EXPECT_FALSE(fs::exists(runtime + "/download.tmp"));
  EXPECT_TRUE(fs::exists(runtime + "/not-a-folder"));
  EXPECT_TRUE(fs::exists(runtime + "/1.8.0_74/tmp-inside")) << "only the top level is cleared";
  EXPECT_TRUE(fs::exists(runtime + "/1.8.0_60"));

  // Taking the log beforehand limits the comparison to what the calls below add. The plain file is
  // not mentioned there, so only folders are compared with the version to keep.
  const std::string before = Log();
  platform_.clearOldJREs("1.8.0_74", settings);
  EXPECT_EQ(before + "1.8.0_60 does not match 1.8.0_74\n", Log());
  EXPECT_FALSE(fs::exists(runtime + "/1.8.0_60"));
  EXPECT_TRUE(fs::exists(runtime + "/1.8.0_74/bin"));
  platform_.clearOldJREs("1.8.0_74", settings);
  EXPECT_EQ(before + "1.8.0_60 does not match 1.8.0_74\n", Log()) << "nothing more to remove";
}

TEST_F(PlatformTest, AlertsGoToTheAlertFile) {
  Arguments arguments = environment_.Arguments();
  Settings settings(&platform_, arguments);
  // Two messages in a row show that the alert file is appended to, one line for each alert.
  platform_.showMessageBox("First message", settings);
  platform_.showMessageBox("Second message", settings);
  EXPECT_EQ("Tessarion updater: First message\nTessarion updater: Second message\n",
            environment_.alerts());
  // Without the variable there is no file to write to; the call only has to return.
  unsetenv("TESSARION_ALERT_FILE");
  platform_.showMessageBox("Only on standard error", settings);
}

TEST_F(PlatformTest, FixedAnswers) {
  Arguments arguments = environment_.Arguments();
  Settings settings(&platform_, arguments);
  EXPECT_EQ("osx", platform_.getPlatformName());
  EXPECT_EQ("bin/java", platform_.getJavaExecutablePath());
  EXPECT_TRUE(platform_.is64Compatible());
  EXPECT_TRUE(platform_.isOSX());
  EXPECT_FALSE(platform_.isWindows());
  EXPECT_FALSE(platform_.shouldUseJar(settings));
  // Searching backwards from position 0 can only match at the start, which makes this a prefix
  // test.
  EXPECT_EQ(0u, platform_.getOSFriendlyName().rfind("OSX ", 0));
  // Neither of the next two calls may leave a trace in the log.
  const std::string before = Log();
  platform_.printProxyInformation();
  platform_.setRolloutPercent(50);
  EXPECT_EQ(before, Log());

  platform_.setRunDir(environment_.temp().at("missing-folder"));
  EXPECT_EQ(fs::canonical(environment_.contents()), fs::current_path())
      << "a failed change leaves the working directory";
}

}  // namespace
