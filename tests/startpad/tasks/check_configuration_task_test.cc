/*
 * Runs the real configuration check against manifests from a local HTTP server and looks at which
 * tasks it queues. A recording factory answers the check's requests for other tasks with scripted
 * ones, so running the queue yields a list of descriptions and nothing is downloaded or installed.
 * The fixture puts the manifest address in the environment first, and check() then rebuilds the
 * settings, queues the check task and returns the trace.
 */
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <boost/filesystem.hpp>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "TaskFixtures.h"
#include "shared/io/SHA1.h"
#include "support/http/TestHttpServer.h"

namespace {

namespace fs = boost::filesystem;
using ::testing::ElementsAre;
using ::testing::IsSupersetOf;
using test::ScriptedTask;

// Makes the real check task, and in place of every other task one that records what it was
// made with when it runs.
class RecordingFactory : public DefualtTaskFactory {
 public:
  RecordingFactory(LogFile& log, std::vector<std::string>& trace)
      : DefualtTaskFactory(log), log(log), trace(trace) {}

  // The text is composed when the task is made, so both outcomes must exist by then, and their own
  // descriptions end up nested in brackets inside this one.
  std::shared_ptr<Task> createDownloadFileTask(std::string url, std::string path,
                                               std::string label, int tries, std::string sha1,
                                               std::shared_ptr<Task> success,
                                               std::shared_ptr<Task> failure) override {
    return make("download " + url + " to " + path + " (" + label + ", " + std::to_string(tries) +
                " tries, " + sha1 + ") then " + name(success) + " or " + name(failure));
  }
  std::shared_ptr<Task> createFailMessageTask(std::string message, bool notInstalled) override {
    return make("message " + message + (notInstalled ? " (not installed)" : ""));
  }
  std::shared_ptr<Task> createInstallLauncherLibraryTask(std::shared_ptr<Task> success,
                                                         std::shared_ptr<Task> failure) override {
    return make("install library then " + name(success) + " or " + name(failure));
  }
  std::shared_ptr<Task> createStartLibraryTask() override { return make("start library"); }
  std::shared_ptr<Task> createUpdateLauncherTask(std::string path,
                                                 std::shared_ptr<Task> failure) override {
    return make("update from " + path + " or " + name(failure));
  }

 private:
  // The name reaches the trace when the task runs, not when it is made. With no body the task
  // returns true and queues none of its outcomes, so a recorded message does not end the run as
  // the real message task does.
  std::shared_ptr<Task> make(const std::string& name) {
    return std::make_shared<ScriptedTask>(name, trace, log, *this);
  }
  // A null outcome and one that is not a ScriptedTask both give "nothing", since the cast returns
  // null for either.
  static std::string name(const std::shared_ptr<Task>& task) {
    auto scripted = std::dynamic_pointer_cast<ScriptedTask>(task);
    return scripted ? "[" + scripted->name + "]" : "nothing";
  }

  LogFile& log;
  std::vector<std::string>& trace;
};

class CheckConfigurationTaskTest : public test::UpdateFlowTest {
 protected:
  // The served folder exists before the server starts. The final argument 1 overwrites an address
  // that an earlier test in the same process has set.
  CheckConfigurationTaskTest() : server(environment.temp().at("served")) {
    fs::create_directories(server.Root());
    server.Start();
    setenv("TESSARION_MANIFEST_URL", server.Url("/ts/launcher.json").c_str(), 1);
  }
  ~CheckConfigurationTaskTest() override { server.Stop(); }

  // The hash is pasted into the JSON as it is, so it must hold no quotes or backslashes. Link and
  // download hash stay the same, which leaves the application hash as the only thing that varies.
  void serveManifest(const std::string& appHash) {
    environment.temp().write("served/ts/launcher.json",
                             R"({"osx": {"apphash": ")" + appHash +
                                 R"(", "applink": "http://updates/app.zip",)"
                                 R"( "downloadhash": ")" + std::string(40, 'd') + R"("}})");
  }
  // Runs the check task as the flow starts it: first in the queue, with an empty parent.
  std::vector<std::string> check() {
    // Gives new settings and a runner with an empty queue, but the trace keeps growing, so a test
    // that calls check() twice clears it in between.
    useArguments({});
    runner->addTask(recording.createCheckConfigurationTask(), nullptr);
    runner->runTasks();
    return trace;
  }
  std::string tmpDir() const { return contents() + "/tmp"; }

  test::TestHttpServer server;
  // Declared before the factory that keeps a reference to it, and so destroyed after it.
  std::vector<std::string> trace;
  RecordingFactory recording{log, trace};
};

TEST_F(CheckConfigurationTaskTest, AnOutdatedApplicationIsDownloadedThenStarted) {
  serveManifest(std::string(40, 'a'));
  // Four tasks are made but two run: the update and the message appear only as outcomes inside the
  // download's text. Starting the library is queued behind the download.
  EXPECT_THAT(check(),
              ElementsAre("download http://updates/app.zip to " + tmpDir() +
                              "/tmpLauncher.tmp (Downloading runtime, 3 tries, " +
                              std::string(40, 'd') + ") then [update from " + tmpDir() +
                              "/tmpLauncher.tmp or nothing] or [message Unable to update the "
                              "Tessarion Native Launcher]",
                          "start library"));
  // Other log lines may appear too, and the order of these is not checked.
  const std::vector<std::string> expected = {"Downloaded config", "Native launcher outdated!",
                                             "Hash should be " + std::string(40, 'a'),
                                             "Check to see if we can run the launcher"};
  EXPECT_THAT(logLines(), IsSupersetOf(expected));
}

TEST_F(CheckConfigurationTaskTest, ACurrentApplicationIsStarted) {
  serveManifest(SHA1::from_string("stand-in executable"));
  EXPECT_THAT(check(), ElementsAre("start library"));
}

TEST_F(CheckConfigurationTaskTest, WithoutAManifestOnlyAnInstalledRuntimeStarts) {
  // Nothing was served, so the manifest request fails. Without a runtime a message takes the place
  // of the start, and it comes ahead of the library installation.
  EXPECT_THAT(check(),
              ElementsAre("message Unable to download Tessarion. Please try again later. (not "
                          "installed)",
                          "install library then nothing or [message Unable to update the "
                          "Tessarion Game Launcher]"));
  EXPECT_THAT(logLines(), ::testing::Contains("Failed to download manifest"));

  trace.clear();
  // Written before check() runs again; a file at this path is enough to count as an installed
  // runtime, though it holds just the text "java".
  environment.temp().write("Tessarion.app/Contents/runtime/jre-x64/17/bin/java", "java");
  EXPECT_THAT(check(), ElementsAre("install library then nothing or [message Unable to update "
                                   "the Tessarion Game Launcher]",
                                   "start library"));
}

}  // namespace
