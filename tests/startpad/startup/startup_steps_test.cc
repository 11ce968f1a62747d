/*
 * Checks two preparation steps of the start-up on a temporary bundle: making the needed files
 * executable and building the updater's argument list. The first test writes files with known
 * permissions, runs the step once and reads the permissions back. The second needs no files of its
 * own, since the list is derived from the settings and the arguments passed in.
 */
#include <sys/stat.h>

#include <string>
#include <vector>

#include <boost/filesystem.hpp>
#include <gtest/gtest.h>

#include "startpad/Startup.h"
#include "startpad/configuration/Settings.h"
#include "startpad/files/LogFile.h"
#include "startpad/platform/PlatformOSX.h"
#include "support/startpad/StartpadEnvironment.h"

namespace {

// Masks out the file type and keeps the permission bits. A path that cannot be read gives 0, which
// differs from every mode expected below.
mode_t ModeOf(const std::string& path) {
  struct stat status;
  return ::stat(path.c_str(), &status) == 0 ? status.st_mode & 07777 : 0;
}

TEST(StartupStepsTest, ExecutableBitsForTheRuntimeAndTheBundle) {
  test::StartpadEnvironment environment;
  const std::string runtime = "Tessarion.app/Contents/runtime/jre-x64/1.8.0_74/";
  struct Entry {
    std::string path;
    mode_t before;
    mode_t after;
  };
  // Execute permission follows read permission: 0640 becomes 0750 and 0600 becomes 0700, so nobody
  // gains access to a file they could not read. Files deeper under bin and other files in lib keep
  // their mode.
  const std::vector<Entry> entries = {
      {runtime + "bin/java", 0644, 0755},
      {runtime + "bin/keytool", 0600, 0700},
      {runtime + "bin/sub/deeper", 0644, 0644},
      {runtime + "lib/jspawnhelper", 0640, 0750},
      {runtime + "lib/other", 0644, 0644},
      {"Tessarion.app/Contents/MacOS/startpad", 0644, 0755},
      {"Tessarion.app/Contents/Frameworks/renderhost.app/Contents/MacOS/renderhost", 0600, 0700},
  };
  // An explicit chmod sets the starting mode exactly, whatever umask the test runs under.
  for (const Entry& entry : entries)
    ::chmod(environment.temp().write(entry.path, "").c_str(), entry.before);

  LogFile log(environment.temp().at("nativelog.txt"), false, false);
  PlatformOSX platform(log);
  std::vector<std::string> arguments = environment.Arguments();
  Settings settings(&platform, arguments);
  markFilesAsExecutable(&platform, settings);
  for (const Entry& entry : entries)
    EXPECT_EQ(entry.after, ModeOf(environment.temp().at(entry.path))) << entry.path;
  // The updater was not among the files written, and the step must not create it.
  EXPECT_FALSE(boost::filesystem::exists(
      environment.contents() + "/Tessarion Updater.app/Contents/MacOS/patchrunner"));
}

TEST(StartupStepsTest, UpdaterArguments) {
  test::StartpadEnvironment environment;
  LogFile log(environment.temp().at("nativelog.txt"), true, true);
  PlatformOSX platform(log);
  std::vector<std::string> arguments = environment.Arguments();
  Settings settings(&platform, arguments);
  // The program's own path, first in the given arguments, is dropped, and the rest follows the
  // three switches. "b c" stays one element, so no quoting is involved.
  EXPECT_EQ((std::vector<std::string>{"--nativePath", "/B.app", "--nativeStartupPath",
                                      "/B.app/Contents", "--nativeExecutable",
                                      environment.executable(), "--a", "b c"}),
            getUpdaterArguments("/B.app", settings, {"/B.app/Contents/MacOS/startpad", "--a", "b c"}));
  // With no arguments there is no program path to skip; the three switches and their values
  // remain.
  EXPECT_EQ(6u, getUpdaterArguments("/B.app", settings, {}).size());
}

}  // namespace
