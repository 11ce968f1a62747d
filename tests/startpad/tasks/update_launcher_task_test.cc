/*
 * Exercises the tasks that install a downloaded application, relaunch it or start its jar, and the
 * entry point that chooses between cleaning and the normal flow. The task tests build a small
 * installation in a temporary folder, run the task with a marker task queued behind it, and judge
 * the outcome by trace, alerts, log and files. The entry point tests call commonMain with a
 * complete argument list and look at what it removed, logged or reported.
 */
#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <boost/filesystem.hpp>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "TaskFixtures.h"
#include "startpad/tasks/CommonMain.h"
#include "startpad/tasks/StartJarTask.h"
#include "startpad/tasks/StartLibraryTask.h"
#include "support/startpad/ZipWriter.h"

namespace {

namespace fs = boost::filesystem;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;
using test::ScriptedTask;

// Fixture for a single task at work on an installation under Tessarion.app/Contents. Relative
// paths given to its helpers start at that Contents folder, which is also where the downloaded
// archive lies, so the archive sits inside the very tree that the update empties.
class UpdateLauncherTaskTest : public test::UpdateFlowTest {
 protected:
  std::string at(const std::string& relative) const { return contents() + "/" + relative; }
  void installed(const std::string& relative, const std::string& bytes = "old") {
    environment.temp().write("Tessarion.app/Contents/" + relative, bytes);
  }
  // The application archive as the update downloads it, below the application folder.
  std::string archive(const std::vector<test::ZipEntry>& entries) {
    const std::string path = at("tmp/tmpLauncher.tmp");
    test::WriteZip(path, entries);
    return path;
  }
  // Folder entries precede the files in them, because unpacking a file fails while its folder is
  // missing. The old and the new application share the java path but not the library name, which
  // lets a test tell replaced files from removed ones.
  std::vector<test::ZipEntry> newApplication() {
    return {{"Contents/", ""},
            {"Contents/MacOS/", ""},
            {"Contents/MacOS/startpad", "new startpad"},
            {"Contents/Frameworks/", ""},
            {"Contents/Frameworks/new.so", "new library"},
            {"Contents/runtime/", ""},
            {"Contents/runtime/jre-x64/", ""},
            {"Contents/runtime/jre-x64/17/", ""},
            {"Contents/runtime/jre-x64/17/bin/", ""},
            {"Contents/runtime/jre-x64/17/bin/java", "new java"}};
  }
  // Queues a marker called "next" behind the task: it shows up in the trace just when the task
  // lets the run go on. A runner keeps its pairs after a run, hence the fresh one for each call.
  // The trace is not cleared here, so a test that calls this twice has to clear it in between.
  std::vector<std::string> run(const std::shared_ptr<Task>& task) {
    freshRunner().addTask(task, nullptr);
    runner->addTask(std::make_shared<ScriptedTask>("next", trace, log, factory), nullptr);
    runner->runTasks();
    return trace;
  }

  std::vector<std::string> trace;
};

TEST_F(UpdateLauncherTaskTest, TheArchiveReplacesEveryFileOfTheApplication) {
  installed("Frameworks/old.so");
  installed("runtime/jre-x64/17/bin/java");
  installed("game/saves.dat");
  installed("Resources/deep/er/file.txt");
  // A folder linked from inside leads outside: what it holds is not the application's.
  environment.temp().write("outside/keep.txt", "keep");
  // Deleting must not follow this link. If it did, outside/keep.txt would be gone when the test
  // reads it at the end.
  fs::create_directory_symlink(environment.temp().at("outside"), at("Resources/linked"));
  useArguments({});
  const std::string path = archive(newApplication());
  // Resolved before the run, since canonical() throws for a path that does not exist and the
  // archive is deleted once it has been unpacked.
  const std::string resolved = fs::canonical(path).string();

  EXPECT_THAT(run(factory.createUpdateLauncherTask(path, nullptr)), ElementsAre("next"));
  EXPECT_EQ("new startpad", test::ReadFileBytes(at("MacOS/startpad")));
  EXPECT_TRUE(test::IsExecutable(at("MacOS/startpad")));
  EXPECT_EQ("new library", test::ReadFileBytes(at("Frameworks/new.so")));
  EXPECT_TRUE(test::IsExecutable(at("runtime/jre-x64/17/bin/java")));
  // The game folder disappears together with its contents, while under Resources the file goes and
  // the folders that held it remain.
  for (const char* gone : {"Frameworks/old.so", "game", "Resources/deep/er/file.txt",
                           "tmp/tmpLauncher.tmp"})
    EXPECT_FALSE(fs::exists(at(gone))) << gone;
  EXPECT_TRUE(fs::is_directory(at("Resources/deep/er"))) << "folders stay, files go";
  EXPECT_EQ("keep", test::ReadFileBytes(environment.temp().at("outside/keep.txt")));

  const std::vector<std::string> lines = logLines();
  EXPECT_THAT(lines, Contains("Going to extract " + path + " @ " + resolved +
                              " after we delete current installation"));
  EXPECT_EQ(1, std::count_if(lines.begin(), lines.end(), [&](const std::string& line) {
              return line == "Leaving " + path + " @ " + resolved;
            })) << "the archive is kept while everything else goes";
  EXPECT_THAT(lines, Contains(HasSubstr("Deleting " + contents() + "/Frameworks/old.so @ ")));
  EXPECT_THAT(window.events(),
              ElementsAre("progress:100", "text:Setting up runtime", "sub:", "busy:1"));
}

TEST_F(UpdateLauncherTaskTest, AFolderThatIsNoApplicationIsLeftAlone) {
  environment.temp().write("elsewhere/Contents/important.txt", "important");
  useArguments({"--nativeStartupPath", environment.temp().at("elsewhere/Contents")});
  const std::string path = environment.temp().at("update.zip");
  // The archive has the same entries as the one that installs successfully above, so the refusal
  // has to come from the target folder. It must come before the first deletion: the important file
  // and the archive are still there, and no MacOS folder has been made.
  test::WriteZip(path, newApplication());
  EXPECT_FALSE(platform.unpackUpdater(File(path), *settings, window));
  EXPECT_EQ("important", test::ReadFileBytes(environment.temp().at("elsewhere/Contents/important.txt")));
  EXPECT_FALSE(fs::exists(environment.temp().at("elsewhere/Contents/MacOS")));
  EXPECT_TRUE(fs::exists(path));
}

TEST_F(UpdateLauncherTaskTest, AFailedUnpackingIsReportedAndNothingIsStarted) {
  const std::string path = at("tmp/tmpLauncher.tmp");
  environment.temp().write("Tessarion.app/Contents/tmp/tmpLauncher.tmp", "not a zip");
  // With a null failure task the update task raises the alert itself and ends the run, which
  // leaves the trace without "next".
  EXPECT_THAT(run(factory.createUpdateLauncherTask(path, nullptr)), IsEmpty());
  EXPECT_THAT(platform.alerts, ElementsAre("Unable to update the Tessarion Native Launcher"));

  trace.clear();
  platform.alerts.clear();
  // Written again so that the second attempt starts from the same broken archive, whatever the
  // first one left behind.
  environment.temp().write("Tessarion.app/Contents/tmp/tmpLauncher.tmp", "not a zip");
  auto failure = std::make_shared<ScriptedTask>("failure", trace, log, factory);
  // The failure task runs directly after the failed update and before "next". Having it also keeps
  // the run going, where the case without one stopped.
  EXPECT_THAT(run(factory.createUpdateLauncherTask(path, failure)), ElementsAre("failure", "next"))
      << "a failure task, when there is one, reports instead";
  EXPECT_THAT(platform.alerts, IsEmpty());
}

TEST_F(UpdateLauncherTaskTest, TheRelaunchHandsOverTheOriginalArguments) {
  const std::string bundle = environment.temp().at("Relaunched.app");
  const std::string record = environment.temp().at("relaunched.txt");
  // The script prints its arguments one per line into a ".part" file and renames that file when it
  // is complete. The record therefore appears under its final name with its whole content, and the
  // loop below can take its existence as the sign that it may be read.
  environment.temp().write("Relaunched.app/Contents/MacOS/startpad",
                           "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" + record + ".part'\nmv '" +
                               record + ".part' '" + record + "'\n");
  fs::permissions(bundle + "/Contents/MacOS/startpad", fs::perms(0755));
  useArguments({"--nativePath", bundle, "--workDir", environment.temp().at("work")});
  // The switches given to this start come first and in their order, followed by the startup path
  // and the executable of the running installation. Those two stay with the running one although
  // --nativePath names another bundle.
  const std::vector<std::string> handedOver = {"--nativePath",
                                               bundle,
                                               "--workDir",
                                               environment.temp().at("work"),
                                               "--nativeStartupPath",
                                               contents(),
                                               "--nativeExecutable",
                                               environment.executable()};
  EXPECT_EQ(handedOver, StartLibraryTask::relaunchArguments(*settings));

  EXPECT_THAT(run(factory.createStartLibraryTask()), IsEmpty()) << "the run ends with the start";
  EXPECT_THAT(logLines(), Contains("Starting application: " + bundle));
  // The relaunched program is a process of its own that may still be running when the task has
  // returned. The wait is bounded at 3000 rounds of 10 ms, roughly 30 seconds, after which the
  // comparison below fails.
  for (int i = 0; i < 3000 && !fs::exists(record); i++)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_EQ(handedOver, test::LogLines(record));
}

TEST_F(UpdateLauncherTaskTest, WithoutAnApplicationPathNothingStarts) {
  // Two ways to lack the path: the switch is absent, or it is the last argument and has no value
  // behind it. The second must not read past the end of the arguments.
  for (const std::vector<std::string>& handedOver :
       {std::vector<std::string>{environment.executable(), "--skipUpdate"},
        std::vector<std::string>{environment.executable(), "--skipUpdate", "--nativePath"}}) {
    arguments = handedOver;
    // The runner is new in each round but the trace is shared, so a leftover name would hide which
    // round let the run continue.
    trace.clear();
    EXPECT_THAT(run(factory.createStartLibraryTask()), IsEmpty());
    EXPECT_EQ("Can't start the application...", logLines().back());
  }
}

TEST_F(UpdateLauncherTaskTest, TheJarStartNamesTheSystemAndReportsAFailedStart) {
  useArguments({"--repair", "--lockDir", "locks"});
  const std::string jar = settings->launcherDir.path + "/launcher.jar";
  struct Case {
    const char* friendlyName;
    bool windowsTen;
  } cases[] = {{"Microsoft Windows 10 Pro", true}, {"OSX 10.13", false}, {"Windows 1", false}};
  // "Windows 1" is the beginning of "Windows 10" and must not pass for it. The name may have text
  // on both sides of the match, as in "Microsoft Windows 10 Pro".
  for (const Case& c : cases) {
    platform.friendlyName = c.friendlyName;
    std::vector<std::string> expected = {"-cp", jar, "net.tessarion.launcher.Main"};
    if (c.windowsTen)
      expected.push_back("--winTen");
    // The arguments from the settings follow the main class and, where present, --winTen. The
    // comparison is on the whole list, so a change of order fails as well.
    for (const std::string& argument : settings->getJavaArguments())
      expected.push_back(argument);
    EXPECT_EQ(expected, StartJarTask::javaArguments(&platform, *settings)) << c.friendlyName;
  }

  // No runtime is installed, so its java cannot start.
  EXPECT_THAT(run(factory.createStartJarTask()), ElementsAre("next"));
  // A jar that fails to start raises an alert yet lets the run continue, unlike the library start,
  // after which "next" does not run.
  EXPECT_THAT(platform.alerts, ElementsAre(HasSubstr("Unable to start the Tessarion Runtime")));
}

// Fixture for whole runs of commonMain, from the argument list to the files left in the
// installation.
class CommonMainTest : public test::UpdateFlowTest {
 protected:
  // The manifest address is a local port on which this test starts no server, so the normal flow
  // ends at its first download. The log line "Failed to download manifest" is thereby the mark
  // that the flow was entered. The variable has to be set before commonMain runs.
  CommonMainTest() { setenv("TESSARION_MANIFEST_URL", "http://127.0.0.1:9/ts/launcher.json", 1); }

  void runCommonMain(const std::vector<std::string>& extra) {
    std::vector<std::string> args = environment.Arguments(extra);
    commonMain(&platform, &window, log, args);
  }
  // Contains the six items that cleaning removes, three of them folders with a file inside, and
  // keep.txt, which it must leave.
  void installItems() {
    for (const char* item :
         {"game/x", "runtime/jre-x64/17/bin/java", "tools/t", "nativelog.txt", "launcherLog.txt",
          "launcher.dll", "keep.txt"})
      environment.temp().write(std::string("Tessarion.app/Contents/") + item, "x");
  }
  bool installedItem(const char* item) const { return fs::exists(contents() + "/" + item); }
};

TEST_F(CommonMainTest, CleanRemovesTheInstallationAndRunsNoTask) {
  installItems();
  runCommonMain({"--clean"});
  for (const char* item :
       {"game", "runtime", "tools", "nativelog.txt", "launcherLog.txt", "launcher.dll"})
    EXPECT_FALSE(installedItem(item)) << item;
  EXPECT_TRUE(installedItem("keep.txt"));
  EXPECT_THAT(window.events(), IsEmpty());
  EXPECT_THAT(platform.alerts, IsEmpty());

  runCommonMain({"--clean"});  // with nothing left to remove
  EXPECT_THAT(platform.alerts, IsEmpty());
}

TEST_F(CommonMainTest, OnlyTheExactSwitchCleans) {
  for (const char* lookalike : {"--Clean", "--clean2"}) {
    // Installed anew in each round, so that a removal in one round cannot affect what the next one
    // finds.
    installItems();
    platform.alerts.clear();
    runCommonMain({lookalike});
    EXPECT_TRUE(installedItem("game/x")) << lookalike;
    EXPECT_TRUE(installedItem("launcher.dll")) << lookalike;
    EXPECT_THAT(logLines(), Contains("Failed to download manifest")) << "the flow ran instead";
  }
}

TEST_F(CommonMainTest, AnUnusableWorkDirectoryStopsBeforeAnyTask) {
  // A regular file at the path given as work directory makes it unusable as a folder.
  environment.temp().write("a-file", "x");
  runCommonMain({"--workDir", environment.temp().at("a-file")});
  EXPECT_THAT(platform.alerts, ElementsAre(HasSubstr("the specified path is not a valid directory")));
  // The missing line shows that the flow stopped before it tried the manifest; the alert alone
  // would not prove that.
  EXPECT_THAT(logLines(), Not(Contains("Failed to download manifest")));
}

}  // namespace
