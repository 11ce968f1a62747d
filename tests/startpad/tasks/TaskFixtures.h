// The surroundings of update-flow tests: a bundle in a temporary folder with its settings, a
// platform that records its alerts, a window that records what the tasks show, and a task
// whose behaviour a test writes.

#ifndef TESTS_STARTPAD_TASKS_TASKFIXTURES_H_
#define TESTS_STARTPAD_TASKS_TASKFIXTURES_H_

#include <sys/stat.h>

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "startpad/configuration/Settings.h"
#include "startpad/files/LogFile.h"
#include "startpad/platform/PlatformOSX.h"
#include "startpad/tasks/DefualtTaskFactory.h"
#include "startpad/tasks/Task.h"
#include "startpad/tasks/TaskRunner.h"
#include "startpad/tasks/Window.h"
#include "support/startpad/LogLines.h"
#include "support/startpad/StartpadEnvironment.h"

namespace test {

inline bool IsExecutable(const std::string& path) {
  struct stat info;
  return ::stat(path.c_str(), &info) == 0 && (info.st_mode & S_IXUSR) != 0;
}

// Every call as one text ("show", "text:<t>", "sub:<t>", "progress:<n>", "busy:<0|1>").
class RecordingWindow : public Window {
 public:
  explicit RecordingWindow(Platform* platform) : Window(platform) {}

  void setProgress(int percentage) override { record("progress:" + std::to_string(percentage)); }
  void setText(std::string text) override { record("text:" + text); }
  void setSubText(std::string text) override { record("sub:" + text); }
  void show() override { record("show"); }
  void setIndeterminate(bool busy) override { record(busy ? "busy:1" : "busy:0"); }

  std::vector<std::string> events() const {
    std::lock_guard<std::mutex> hold(lock);
    return recorded;
  }

 private:
  void record(const std::string& event) {
    std::lock_guard<std::mutex> hold(lock);
    recorded.push_back(event);
  }

  mutable std::mutex lock;
  std::vector<std::string> recorded;
};

// The shipped platform, with its alerts recorded instead of shown and a hook into the LZMA
// decoding (to act while an installation runs).
class RecordingPlatform : public PlatformOSX {
 public:
  using PlatformOSX::PlatformOSX;

  void showMessageBox(std::string text, Settings&) override { alerts.push_back(text); }
  std::string getOSFriendlyName() override {
    return friendlyName.empty() ? PlatformOSX::getOSFriendlyName() : friendlyName;
  }
  bool unpackLZMA(const std::string& in, const std::string& out) override {
    if (duringDecoding)
      duringDecoding();
    return PlatformOSX::unpackLZMA(in, out);
  }

  std::vector<std::string> alerts;
  std::function<void()> duringDecoding;
  std::string friendlyName;
};

// A task whose run a test writes; by default it records its name and goes on.
class ScriptedTask : public Task {
 public:
  using Body = std::function<bool(TaskRunner&, const std::shared_ptr<Task>& self,
                                  const std::shared_ptr<Task>& parent)>;

  ScriptedTask(std::string name, std::vector<std::string>& trace, LogFile& log,
               TaskFactory& factory, Body body = nullptr)
      : Task(log, factory), name(std::move(name)), trace(trace), body(std::move(body)) {}

  bool run(TaskRunner& runner, Platform*, Window&, Settings&,
           std::shared_ptr<Task> parent) override {
    trace.push_back(name);
    receivedParent = parent;
    return body ? body(runner, shared_from_this(), parent) : true;
  }

  std::string name;
  std::vector<std::string>& trace;
  Body body;
  // Weak: the parent usually holds this task as its follow-up.
  std::weak_ptr<Task> receivedParent;
};

// A bundle with its settings, log, platform, window, factory and runner.
class UpdateFlowTest : public ::testing::Test {
 protected:
  UpdateFlowTest() { useArguments({}); }

  // Rebuilds the settings (and the runner on them) from the bundle's arguments and |extra|.
  void useArguments(const std::vector<std::string>& extra) {
    runner.reset();
    settings.reset();
    arguments = environment.Arguments(extra);
    settings.emplace(platformPointer, arguments);
    runner.emplace(platformPointer, window, *settings);
  }

  // A runner with an empty queue, as each run of the flow has.
  TaskRunner& freshRunner() { return runner.emplace(platformPointer, window, *settings); }

  std::vector<std::string> logLines() { return LogLines(logPath); }
  std::string contents() const { return environment.contents(); }

  StartpadEnvironment environment;
  std::string logPath = environment.temp().at("updaterlog.txt");
  LogFile log{logPath, false, false};
  RecordingPlatform platform{log};
  Platform* platformPointer = &platform;
  RecordingWindow window{&platform};
  DefualtTaskFactory factory{log};
  std::vector<std::string> arguments;
  std::optional<Settings> settings;
  std::optional<TaskRunner> runner;
};

}  // namespace test

#endif  // TESTS_STARTPAD_TASKS_TASKFIXTURES_H_
