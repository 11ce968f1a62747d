/*
 * Runs the real installation and message tasks on a temporary bundle and checks the files, log
 * lines, window events and outcomes they leave. The tests build their own archives: a runtime is a
 * zip wrapped in LZMA, which the task decodes, unpacks into a temporary folder and then puts in
 * place, while the launcher jar is wrapped directly. Closing the window from the platform's
 * decoding hook cancels an installation midway. Most runs go through runAlone(), where a following
 * "after" task shows that the queue went on.
 */
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <boost/filesystem.hpp>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "TaskFixtures.h"
#include "support/startpad/ZipWriter.h"

namespace {

namespace fs = boost::filesystem;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::IsSupersetOf;
using ::testing::Not;
using test::ScriptedTask;

class InstallTasksTest : public test::UpdateFlowTest {
 protected:
  // Packs |bytes| as an ".lzma" file at |path| (below the application directory).
  void packLzma(const std::string& path, const std::string& bytes) {
    const std::string plain = environment.temp().write("plain.bin", bytes);
    // Needs the xz program. The paths stand in single quotes, so they must not contain one, and
    // the target's folder has to exist because the shell's redirection does not create it.
    const std::string command = "xz --format=lzma -c '" + plain + "' > '" + at(path) + "'";
    // ASSERT_EQ needs a function returning void, and on failure it leaves only this helper, not
    // the test that called it.
    ASSERT_EQ(0, std::system(command.c_str()));
  }
  // Returns the bytes of the zip so that packLzma() can wrap them. The entries include three
  // programs that must become executable and lib/modules, which must not.
  std::string runtimeZip(const std::string& java) {
    test::WriteZip(environment.temp().at("runtime.zip"),
                   {{"bin/", ""}, {"bin/java", java}, {"bin/keytool", "k"}, {"lib/", ""},
                    {"lib/jspawnhelper", "h"}, {"lib/modules", "m"}});
    return test::ReadFileBytes(environment.temp().at("runtime.zip"));
  }
  std::string at(const std::string& relative) const { return contents() + "/" + relative; }

  // Runs |task| between recorded tasks, with recorded success and failure tasks where set.
  std::vector<std::string> runAlone(const std::shared_ptr<Task>& task) {
    // Drops whatever an earlier run left in the queue; the trace is not cleared, which is up to
    // the test.
    freshRunner().addTask(task, nullptr);
    runner->addTask(std::make_shared<ScriptedTask>("after", trace, log, factory), nullptr);
    runner->runTasks();
    return trace;
  }
  std::shared_ptr<Task> installJava(bool withOutcomes = true) {
    // The version matches the last part of the target folder. The archive is passed without its
    // ending: the task reads tmp/_tmpJava.lzma and decodes it to tmp/_tmpJava.zip.
    settings->latestJava = "new";
    // As the flow names it: relative to the application directory.
    return factory.createInstallJavaTask(at("tmp/_tmpJava"), File("./runtime/jre-x64/new"),
                                         withOutcomes ? success : nullptr,
                                         withOutcomes ? failure : nullptr);
  }

  std::vector<std::string> trace;
  std::shared_ptr<ScriptedTask> success =
      std::make_shared<ScriptedTask>("success", trace, log, factory);
  std::shared_ptr<ScriptedTask> failure =
      std::make_shared<ScriptedTask>("failure", trace, log, factory);
};

TEST_F(InstallTasksTest, ARuntimeIsUnpackedMadeExecutableAndReplacesTheOthers) {
  environment.temp().write("Tessarion.app/Contents/runtime/jre-x64/old/bin/java", "old");
  packLzma("tmp/_tmpJava.lzma", runtimeZip("#!/bin/sh\n"));
  // Held in a variable because the success task keeps its parent only weakly, and the comparison
  // below needs it alive.
  auto install = installJava();
  EXPECT_THAT(runAlone(install), ElementsAre("success", "after"));
  EXPECT_EQ(install, success->receivedParent.lock());
  EXPECT_EQ("#!/bin/sh\n", test::ReadFileBytes(at("runtime/jre-x64/new/bin/java")));
  for (const char* program : {"bin/java", "bin/keytool", "lib/jspawnhelper"})
    EXPECT_TRUE(test::IsExecutable(at("runtime/jre-x64/new/") + program)) << program;
  EXPECT_FALSE(test::IsExecutable(at("runtime/jre-x64/new/lib/modules")));
  EXPECT_FALSE(fs::exists(at("runtime/jre-x64/old"))) << "other runtimes are cleared";
  // The packed file, the decoded zip and the folder used for unpacking must all be gone after a
  // success.
  for (const char* gone : {"tmp/_tmpJava.lzma", "tmp/_tmpJava.zip", "runtime/jre-x64/new_tmp"})
    EXPECT_FALSE(fs::exists(at(gone))) << gone;
  const std::vector<std::string> expected = {"Installing java",
                                             "Java bin dir: ./runtime/jre-x64/new/bin"};
  EXPECT_THAT(logLines(), IsSupersetOf(expected));
  EXPECT_THAT(window.events(),
              ElementsAre("progress:100", "text:Setting up runtime", "sub:", "busy:1"));
}

TEST_F(InstallTasksTest, ARuntimeThatCannotBeExtractedLeavesTheInstalledOnes) {
  environment.temp().write("Tessarion.app/Contents/runtime/jre-x64/old/bin/java", "old");
  // This text decodes correctly but is no archive, so the failure comes at the extraction, as the
  // log line confirms.
  packLzma("tmp/_tmpJava.lzma", "not a zip");
  EXPECT_THAT(runAlone(installJava()), ElementsAre("failure", "after"));
  EXPECT_THAT(logLines(), Contains("Couldn't extract zip " + at("tmp/_tmpJava.zip") + " to " +
                                   "./runtime/jre-x64/new_tmp"));
  EXPECT_FALSE(fs::exists(at("runtime/jre-x64/new")));
  EXPECT_TRUE(fs::exists(at("runtime/jre-x64/old/bin/java"))) << "no clearing after a failure";
  EXPECT_FALSE(fs::exists(at("tmp/_tmpJava.zip")));
}

TEST_F(InstallTasksTest, AnInstalledRuntimeOfTheSameVersionStaysUntilTheNewOneIsInPlace) {
  // The installed runtime sits in the very folder the new one goes to. Three runs follow on it: a
  // broken archive, a cancelled installation and a complete one.
  environment.temp().write("Tessarion.app/Contents/runtime/jre-x64/new/bin/java", "installed");
  packLzma("tmp/_tmpJava.lzma", "not a zip");
  EXPECT_THAT(runAlone(installJava()), ElementsAre("failure", "after"));
  EXPECT_EQ("installed", test::ReadFileBytes(at("runtime/jre-x64/new/bin/java")));

  trace.clear();
  packLzma("tmp/_tmpJava.lzma", runtimeZip("replaced"));
  // The hook closes the window just before the decoding, which still takes place, so the
  // cancellation meets a valid archive and the failure is not due to its content.
  platform.duringDecoding = [this] { window.close(); };
  EXPECT_THAT(runAlone(installJava()), ElementsAre("failure", "after"));
  EXPECT_EQ("installed", test::ReadFileBytes(at("runtime/jre-x64/new/bin/java")))
      << "a cancelled installation puts the installed runtime back";

  trace.clear();
  // Without this reset the hook would close the window again and cancel the last run too.
  platform.duringDecoding = nullptr;
  packLzma("tmp/_tmpJava.lzma", runtimeZip("replaced"));
  EXPECT_THAT(runAlone(installJava()), ElementsAre("success", "after"));
  EXPECT_EQ("replaced", test::ReadFileBytes(at("runtime/jre-x64/new/bin/java")));
  // The folder name for the replaced runtime is the target's with "_old_tmp" added, and nothing
  // may remain there.
  EXPECT_FALSE(fs::exists(at("runtime/jre-x64/new_old_tmp")));
}

TEST_F(InstallTasksTest, InstallationsWithoutOutcomeTasksQueueNothing) {
  packLzma("tmp/_tmpJava.lzma", runtimeZip("java"));
  // With null outcomes neither success nor failure queues anything, and the run still goes on to
  // the next task.
  EXPECT_THAT(runAlone(installJava(false)), ElementsAre("after"));
  trace.clear();
  packLzma("tmp/_tmpJava.lzma", "not a zip");
  EXPECT_THAT(runAlone(installJava(false)), ElementsAre("after"));
  trace.clear();
  // The test packs no launcher archive, so this covers an installation without its input as well
  // as without outcomes.
  EXPECT_THAT(runAlone(factory.createInstallLauncherJarTask(at("tmp/launcher"), nullptr, nullptr)),
              ElementsAre("after"));
}

TEST_F(InstallTasksTest, ALauncherJarIsInstalledEvenWhenTheWindowCloses) {
  const std::string jar = settings->launcherDir.path + "/launcher.jar";
  // The task is given tmp/launcher and adds "tmp.jar.lzma" to it, hence the name
  // launchertmp.jar.lzma.
  packLzma("tmp/launchertmp.jar.lzma", "new jar");
  EXPECT_THAT(runAlone(factory.createInstallLauncherJarTask(at("tmp/launcher"), success, failure)),
              ElementsAre("success", "after"));
  EXPECT_EQ("new jar", test::ReadFileBytes(jar));
  EXPECT_THAT(window.events(),
              ElementsAre("busy:1", "text:Unpacking launcher jar", "sub:", "progress:100"));
  EXPECT_FALSE(fs::exists(at("tmp/launchertmp.jar.lzma")));

  trace.clear();
  packLzma("tmp/launchertmp.jar.lzma", "newer jar");
  platform.duringDecoding = [this] { window.close(); };
  EXPECT_THAT(runAlone(factory.createInstallLauncherJarTask(at("tmp/launcher"), success, failure)),
              ElementsAre("failure", "after"));
  // A close during decoding queues the failure task, yet the new jar is in place. The runtime
  // installation differs: there a cancellation brings the old files back.
  EXPECT_EQ("newer jar", test::ReadFileBytes(jar));
}

TEST_F(InstallTasksTest, ALauncherJarThatFailsToDecodeIsNotInstalled) {
  const std::string jar = settings->launcherDir.path + "/launcher.jar";
  environment.temp().write("data/tessarion/launcher.jar", "installed jar");
  // Makes sure that the file just written is the one the settings point to; otherwise the later
  // check of its content would prove nothing.
  ASSERT_EQ(jar, environment.appDataFolder() + "/launcher.jar");
  // Written directly, since packLzma() would produce a file that decodes. These twenty equal bytes
  // do not.
  environment.temp().write("Tessarion.app/Contents/tmp/launchertmp.jar.lzma",
                           std::string(20, '\x5d'));
  EXPECT_THAT(runAlone(factory.createInstallLauncherJarTask(at("tmp/launcher"), success, failure)),
              ElementsAre("failure", "after"));
  EXPECT_EQ("installed jar", test::ReadFileBytes(jar));
  EXPECT_FALSE(fs::exists(at("tmp/launchertmp.jar")));
}

TEST_F(InstallTasksTest, MessageTasksReportTheirOwnTheirParentsOrAnUnknownError) {
  auto parent = std::make_shared<ScriptedTask>("parent", trace, log, factory);
  parent->message = "Failed to download";
  // The task has no text of its own, so it shows the message of the parent it was queued with.
  runner->addTask(factory.createFailMessageTask("", false), parent);
  runner->addTask(std::make_shared<ScriptedTask>("never", trace, log, factory), nullptr);
  runner->runTasks();
  EXPECT_THAT(platform.alerts, ElementsAre("Failed to download"));
  EXPECT_TRUE(trace.empty()) << "a failure message ends the run";

  // The task's own text wins over the parent's. "Unknown error" appears both without a parent and
  // with one whose message is empty.
  struct Case {
    std::string own;
    std::shared_ptr<Task> parent;
    std::string shown;
  } cases[] = {
      {"Own text", parent, "Own text"},
      {"", nullptr, "Unknown error"},
      {"", std::make_shared<ScriptedTask>("silent", trace, log, factory), "Unknown error"},
  };
  for (const Case& c : cases) {
    platform.alerts.clear();
    // Called directly, so that the parent can be chosen and the result seen: the message task
    // returns false, which ends a run, and the warning task returns true, which lets it go on.
    EXPECT_FALSE(factory.createFailMessageTask(c.own, true)
                     ->run(*runner, &platform, window, *settings, c.parent));
    EXPECT_THAT(platform.alerts, ElementsAre(c.shown));
    EXPECT_TRUE(factory.createWarnLogTask(c.own)->run(*runner, &platform, window, *settings,
                                                       c.parent));
    // The warning is the last thing logged at this point, so the final line is the text it chose,
    // by the same order of preference as the alert.
    EXPECT_EQ(c.shown, logLines().back());
  }
  EXPECT_TRUE(factory.createInstallLauncherLibraryTask(success, failure)
                  ->run(*runner, &platform, window, *settings, nullptr));
  EXPECT_THAT(trace, ElementsAre()) << "the library installation queues nothing";
}

}  // namespace
