#include <cstdlib>
#include <string>
#include <vector>

#include <boost/filesystem.hpp>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "startpad/configuration/Settings.h"
#include "startpad/files/File.h"
#include "startpad/files/LogFile.h"
#include "startpad/java/LoadJava.h"
#include "startpad/platform/PlatformOSX.h"
#include "support/startpad/LogLines.h"
#include "support/startpad/StartpadEnvironment.h"

// The virtual machine is not built for ThreadSanitizer: its own synchronisation is invisible to
// it, so what it reports inside the machine's library says nothing about this program.
extern "C" const char* __tsan_default_suppressions() {
  return "called_from_lib:libjvm.so\nrace:libjvm.so\n";
}

namespace {

namespace fs = boost::filesystem;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::IsSupersetOf;

// A Java virtual machine can be created once per process, so every case that creates one runs
// in a forked child process of its own (a death test) and reports through files.
class LoadJavaTest : public ::testing::Test {
 protected:
  // The child must see this fixture's bundle and log, which a program run anew for the death
  // test (the "threadsafe" style) would make again elsewhere. Forking is safe here: this
  // program starts no thread before the machine, and the machine starts only in the child.
  LoadJavaTest() : deathTestStyle(GTEST_FLAG_GET(death_test_style)) {
    GTEST_FLAG_SET(death_test_style, "fast");
  }
  ~LoadJavaTest() override { GTEST_FLAG_SET(death_test_style, deathTestStyle); }

  // Starts the stand-in launcher |jar| with |extra| process arguments; exits with 0 when
  // loadJava returns, without the exit handlers (a leak check would trip over the machine).
  void startJava(const std::string& jar, const std::vector<std::string>& extra) {
    std::vector<std::string> arguments = environment.Arguments(extra);
    PlatformOSX platform(log);
    Settings settings(&platform, arguments);
    if (!jar.empty())
      fs::copy_file(jar, File(settings.launcherDir, settings.jarName).path);
    const File javaHome(TEST_JDK_HOME);
    loadJava(File(javaHome, kJavaVirtualMachineLibrary), javaHome, log, settings);
    std::_Exit(0);
  }
  std::string workDir() const { return environment.appDataFolder(); }
  std::vector<std::string> logLines() const { return test::LogLines(logPath); }

  test::StartpadEnvironment environment;
  std::string logPath = environment.temp().at("nativelog.txt");
  LogFile log{logPath, false, false};
  const std::string deathTestStyle;
};

TEST_F(LoadJavaTest, RunsTheMainClassAndWaitsForItsThreads) {
  EXPECT_EXIT(startJava(TEST_LAUNCHER_JAR, {"--lockDir", "/locks", "--repair", "ünï"}),
              ::testing::ExitedWithCode(0), "");
  EXPECT_THAT(test::LogLines(workDir() + "/java_arguments.txt"),
              ElementsAre("--lockDir", "/locks", "ünï", "--nativeStartupPath", environment.contents(),
                          "--nativeExecutable", environment.executable(),
                          "--nativeLauncherVersion", "1662"));
  EXPECT_EQ("done", test::ReadFileBytes(workDir() + "/straggler_done.txt"))
      << "the machine's end waits for the program's last thread";
  const std::string jar = workDir() + "/launcher.jar";
  const std::vector<std::string> expected = {
      "Java lib dir: -Djava.library.path=" + std::string(TEST_JDK_HOME) + "/lib",
      "Java jar file: -Djava.class.path=" + jar,
      "Option string: -Djava.library.path=" + std::string(TEST_JDK_HOME) + "/lib",
      "Option string: -Djava.class.path=" + jar,
      "Option string: -XstartOnFirstThread",
      "Java done!"};
  EXPECT_THAT(logLines(), IsSupersetOf(expected));
}

TEST_F(LoadJavaTest, AMainClassWithoutMainEndsTheProcess) {
  EXPECT_EXIT(startJava(TEST_NOMAIN_JAR, {}), ::testing::ExitedWithCode(255), "");
  EXPECT_THAT(logLines(), Contains("Cant't find main() method"));
  EXPECT_THAT(logLines(), ::testing::Not(Contains("Java done!")));
}

TEST_F(LoadJavaTest, AMissingMainClassIsLoggedAndLoadJavaReturns) {
  EXPECT_EXIT(startJava("", {}), ::testing::ExitedWithCode(0), "");
  EXPECT_THAT(logLines(), Contains("Main class net.tessarion.launcher.Main not found"));
}

TEST_F(LoadJavaTest, AMissingLibraryIsLoggedWithoutAMachine) {
  std::vector<std::string> arguments = environment.Arguments();
  PlatformOSX platform(log);
  Settings settings(&platform, arguments);
  const File runtime(environment.temp().at("no-runtime"));
  const File library(runtime, kJavaVirtualMachineLibrary);
  loadJava(library, runtime, log, settings);
  EXPECT_EQ("Failed to open library: " + library.path, logLines().back());

  // The runtime's launcher library exports the launcher's entry, not the machine's.
  const File notAVirtualMachine(std::string(TEST_JDK_HOME) + "/lib/libjli.so");
  loadJava(notAVirtualMachine, runtime, log, settings);
  EXPECT_EQ("Failed to find JRELoadError: JLI_Launch not found", logLines().back());
}

}  // namespace
