/*
 * Checks what Settings derives from the program's arguments, the application folder, the installed
 * files and the environment variables, inside a temporary installation. The constructor does the
 * work and has effects outside the object: it creates a missing work directory, writes the
 * resolved path back into the caller's argument vector and appends the launcher version to it. So
 * a fresh vector is made for each Settings and must stay alive as long as it does. An unusable
 * work directory is only recorded during construction and reported by a separate check. The string
 * replacement and build constants at the end need no fixture.
 */
#include <unistd.h>

#include <climits>
#include <string>
#include <vector>

#include <boost/filesystem.hpp>
#include <gtest/gtest.h>

#include "startpad/configuration/Config.h"
#include "startpad/configuration/Settings.h"
#include "startpad/files/LogFile.h"
#include "startpad/platform/PlatformOSX.h"
#include "support/startpad/StartpadEnvironment.h"

namespace {

namespace fs = boost::filesystem;
using Arguments = std::vector<std::string>;

// Answers an empty string if getcwd fails, which then fails the comparison. getcwd reports a path
// without symbolic links, so the expected path must be made canonical too.
std::string WorkingDirectory() {
  char cwd[PATH_MAX];
  return ::getcwd(cwd, sizeof(cwd)) ? cwd : "";
}

class SettingsTest : public testing::Test {
 protected:
  // Declared first because the log is created in its temporary folder; the platform in turn takes
  // the log.
  test::StartpadEnvironment environment_;
  LogFile log_{environment_.temp().at("nativelog.txt"), false, false};
  PlatformOSX platform_{log_};
};

TEST_F(SettingsTest, WithoutSwitches) {
  Arguments arguments = environment_.Arguments();
  Settings settings(&platform_, arguments);
  EXPECT_EQ("1662", settings.version);
  EXPECT_EQ(environment_.contents(), settings.appDir);
  EXPECT_EQ(fs::canonical(environment_.contents()).string(), WorkingDirectory());
  EXPECT_EQ(environment_.executable(), settings.executable.path);
  EXPECT_EQ(File(environment_.executable()).getSHA1(), settings.appHash);
  // getSHA1 answers an empty string on failure, so the equality above could hold between two
  // failures; the length rules that out.
  EXPECT_EQ(40u, settings.appHash.size());
  EXPECT_EQ(environment_.appDataFolder(), settings.workDir.path);
  EXPECT_EQ(settings.workDir.path, settings.launcherDir.path);
  EXPECT_EQ(environment_.contents() + "/tmp", settings.tmpDir.path);
  for (const File* folder : {&settings.workDir, &settings.tmpDir})
    EXPECT_TRUE(folder->isDirectory()) << folder->path;
  // Unlike the work and temporary folders, the lock folder has no default.
  EXPECT_EQ("", settings.lockDir.path);
  EXPECT_EQ(1, settings.updateMode);
  EXPECT_TRUE(settings.x64);
  EXPECT_EQ("", settings.latestJava);
  EXPECT_EQ("", settings.jarHash);
  EXPECT_EQ("", settings.libraryHash);
  EXPECT_EQ("launcher.jar", settings.jarName);
  EXPECT_EQ("tools/Patchrunner.exe", settings.updaterPath.path);
  EXPECT_EQ(BuildConfig.manifestUrl, settings.manifestUrl);
  EXPECT_EQ("net.tessarion.launcher.Main", settings.mainClass);
  EXPECT_EQ("", settings.startDirError);
  // Compares addresses: Settings refers to the caller's vector and does not copy it, so the vector
  // must outlive it.
  EXPECT_EQ(&arguments, &settings.arguments);
  // Built anew because the constructor has already changed the first vector by appending the
  // switch and its value as two entries.
  Arguments expected = environment_.Arguments();
  expected.push_back("--nativeLauncherVersion");
  expected.push_back("1662");
  EXPECT_EQ(expected, arguments);
}

TEST_F(SettingsTest, InstalledFilesAndOverrides) {
  // The version is the name of the folder that holds bin/java. The file is empty, so the runtime
  // is found by its place and not by running it.
  environment_.temp().write("Tessarion.app/Contents/runtime/jre-x64/1.8.0_74/bin/java", "");
  environment_.temp().write("data/tessarion/launcher.jar", "abc");
  // Has to be set before Settings is constructed, where it takes precedence over the manifest URL
  // of the build.
  setenv("TESSARION_MANIFEST_URL", "http://127.0.0.1:9/ts/launcher.json", 1);
  Arguments arguments = environment_.Arguments();
  Settings settings(&platform_, arguments);
  EXPECT_EQ("1.8.0_74", settings.latestJava);
  // The SHA-1 of "abc", the contents written to launcher.jar above.
  EXPECT_EQ("a9993e364706816aba3e25717850c26c9cd0d89d", settings.jarHash);
  EXPECT_EQ("http://127.0.0.1:9/ts/launcher.json", settings.manifestUrl);
}

TEST_F(SettingsTest, SwitchTable) {
  const std::string work = environment_.temp().at("work");
  // The work directory is reported with symbolic links resolved, and the temporary folder may be
  // reached through one.
  const std::string real = fs::weakly_canonical(environment_.temp().path()).string();
  struct Case {
    Arguments switches;
    int32_t updateMode;
    std::string tmpDir;
    std::string lockDir;
    std::string workDir;
  };
  const std::string defaultTmp = environment_.contents() + "/tmp";
  const std::string defaultWork = environment_.appDataFolder();
  // --skipUpdate beats --repair in either order, and the last of two --tmpDir values counts. A
  // relative lock folder is kept as written, while the work directory is resolved. A switch
  // without a value keeps its default and does not swallow the next one: "--workDir --skipUpdate"
  // leaves the default folder and still sets mode 0.
  const std::vector<Case> cases = {
      {{"--repair"}, 2, defaultTmp, "", defaultWork},
      {{"--skipUpdate"}, 0, defaultTmp, "", defaultWork},
      {{"--repair", "--skipUpdate"}, 0, defaultTmp, "", defaultWork},
      {{"--skipUpdate", "--repair"}, 0, defaultTmp, "", defaultWork},
      {{"--tmpDir", "/t1", "--tmpDir", "/t2"}, 1, "/t2", "", defaultWork},
      {{"--lockDir", "relative/lock"}, 1, defaultTmp, "relative/lock", defaultWork},
      {{"--workDir", work}, 1, defaultTmp, "", real + "/work"},
      // A switch is never another switch's value.
      {{"--workDir", "--skipUpdate"}, 0, defaultTmp, "", defaultWork},
      {{"--lockDir", "--repair"}, 2, defaultTmp, "", defaultWork},
      {{"--tmpDir"}, 1, defaultTmp, "", defaultWork},
  };
  for (const Case& c : cases) {
    // A vector used twice would already carry the version entries appended for the case before.
    Arguments arguments = environment_.Arguments(c.switches);
    Settings settings(&platform_, arguments);
    const std::string label = testing::PrintToString(c.switches);
    EXPECT_EQ(c.updateMode, settings.updateMode) << label;
    EXPECT_EQ(c.tmpDir, settings.tmpDir.path) << label;
    EXPECT_EQ(c.lockDir, settings.lockDir.path) << label;
    EXPECT_EQ(c.workDir, settings.workDir.path) << label;
    EXPECT_EQ("", settings.startDirError) << label;
    EXPECT_EQ("1662", arguments.back()) << label;
  }
}

TEST_F(SettingsTest, ARelativeWorkDirIsResolvedWhereTheProgramStarted) {
  const std::string start = environment_.temp().at("start");
  fs::create_directories(start);
  // Puts the process in a folder other than Contents, so a path resolved against the wrong one
  // would show.
  ASSERT_EQ(0, ::chdir(start.c_str()));
  // "games" does not exist; the pair "games/.." has to cancel out and leave "game" below the start
  // folder.
  Arguments arguments = environment_.Arguments({"--workDir", "games/../game"});
  Settings settings(&platform_, arguments);
  const std::string expected = fs::canonical(start).string() + "/game";
  EXPECT_EQ(expected, settings.workDir.path);
  // Index 2 follows the program and the switch. The Java arguments are taken from this vector, so
  // the runtime gets a path that no longer depends on the working directory.
  EXPECT_EQ(expected, arguments[2]) << "the argument itself carries the resolved path";
  EXPECT_TRUE(fs::is_directory(expected));
}

TEST_F(SettingsTest, AnUnusableWorkDirLeavesTheWorkDirectoryEmpty) {
  const std::string file = environment_.temp().write("plain-file", "x");
  Arguments arguments = environment_.Arguments({"--workDir", file});
  Settings settings(&platform_, arguments);
  EXPECT_EQ("", settings.workDir.path);
  const std::string message =
      "Cannot start Tessarion in \"" + file + "\": the specified path is not a valid directory.";
  EXPECT_EQ(message, settings.startDirError);
  // Construction stays silent; the alert appears when checkValidStartDirectory is called, which
  // also answers false so that the caller can stop.
  EXPECT_EQ("", environment_.alerts());
  EXPECT_FALSE(settings.checkValidStartDirectory(&platform_));
  EXPECT_EQ("Tessarion updater: " + message + "\n", environment_.alerts());

  // A named vector, since Settings refers to it while the check runs.
  Arguments fine = environment_.Arguments();
  EXPECT_TRUE(Settings(&platform_, fine).checkValidStartDirectory(&platform_));
}

// Entries before the first one that starts with "--" are dropped, here the program, "-" and
// "plain". --repair and --skipUpdate are for the native launcher and are left out, other switches
// keep their values, and the appended version comes last.
TEST_F(SettingsTest, JavaArgumentsStartAtTheFirstSwitch) {
  Arguments arguments = {environment_.executable(), "-", "plain", "--lockDir", "/lock",
                         "--repair", "--skipUpdate", "--nativeStartupPath",
                         environment_.contents()};
  Settings settings(&platform_, arguments);
  EXPECT_EQ((Arguments{"--lockDir", "/lock", "--nativeStartupPath", environment_.contents(),
                       "--nativeLauncherVersion", "1662"}),
            settings.getJavaArguments());
}

// Full texts are compared, so a <game> placeholder left in a message would fail.
TEST_F(SettingsTest, Messages) {
  Arguments arguments = environment_.Arguments();
  Settings settings(&platform_, arguments);
  EXPECT_EQ("Unable to download Tessarion. Please try again later.", settings.downloadGameMessage);
  EXPECT_EQ("Unable to download the Tessarion Native Launcher",
            settings.downloadNativeLauncherMessage);
  EXPECT_EQ("Unable to update the Tessarion Game Launcher", settings.downloadGameLauncherMessage);
  EXPECT_EQ("Unable to download the Tessarion Runtime Environment",
            settings.downloadRuntimeMessage);
  EXPECT_EQ("Unable to update the Tessarion Native Launcher", settings.updateNativeLauncherMessage);
  EXPECT_EQ("Unable to update the Tessarion Game Launcher", settings.updateGameLauncherMessage);
  EXPECT_EQ("Unable to update the Tessarion Runtime Environment", settings.updateRuntimeMessage);
  EXPECT_EQ("Unable to start the Tessarion Runtime Environment. This is most likely caused by a "
            "corruption. Please try to reinstall Tessarion.",
            settings.startRuntimeMessage);
  EXPECT_EQ("Unable to start Tessarion, if you are running from a dmg, please drag to "
            "Applications and try again",
            settings.notWritableMessage);
  EXPECT_EQ("Tessarion Launcher", settings.launcherTitle);
}

TEST(SettingsStringTest, Replacements) {
  EXPECT_EQ("no placeholder", Settings::getStringFromGame("no placeholder"));
  EXPECT_EQ("Tessarion Launcher", Settings::getStringFromGame("<game> Launcher"));
  EXPECT_EQ("TessarionTessarion", Settings::getStringFromGame("<game><game>"));
  // The inserted text contains the search text again; the search must go on behind it, or it would
  // never end.
  EXPECT_EQ("aXXa", Settings::replaceString("aXa", "X", "XX"));
  // An empty search text matches at every position, so it is treated as nothing to replace.
  EXPECT_EQ("aaa", Settings::replaceString("aaa", "", "b"));
  EXPECT_EQ("b-b", Settings::replaceString("a-a", "a", "b"));
}

TEST(ConfigTest, BuildConstants) {
  EXPECT_EQ("1662", BuildConfig.versionName);
  EXPECT_EQ("2018-09-26T14:09:27Z", BuildConfig.buildTime);
  EXPECT_EQ(40u, BuildConfig.commitId.size());
  EXPECT_EQ(std::string::npos, BuildConfig.commitId.find_first_not_of("0123456789abcdef"));
  // rfind with position 0 can match only at the beginning, which makes this a prefix check.
  EXPECT_EQ(0u, BuildConfig.manifestUrl.rfind("https://", 0));
  EXPECT_NE(std::string::npos, BuildConfig.manifestUrl.find("/ts/launcher.json"));
  EXPECT_EQ("", BuildConfig.libraryHash);
  EXPECT_FALSE(BuildConfig.nativeUpdateDisabled);
}

}  // namespace
