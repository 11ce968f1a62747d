#ifndef STARTPAD_TASKS_CHECKCONFIGURATIONTASK_H_
#define STARTPAD_TASKS_CHECKCONFIGURATIONTASK_H_

#include "startpad/tasks/Task.h"

class LauncherConfiguration;

// The first task of the update flow: reads the manifest and queues a download for every part
// of the installation that must be replaced, then the start of the launcher.
class CheckConfigurationTask : public Task {
 public:
  CheckConfigurationTask(LogFile& log, TaskFactory& factory);

  // Always true.
  bool run(TaskRunner& runner, Platform* platform, Window& window, Settings& settings,
           std::shared_ptr<Task> parent) override;

  void updateNativeLauncher(LauncherConfiguration& configuration, TaskRunner& runner,
                            Settings& settings, Platform* platform);
  void updateJavaVersion(LauncherConfiguration& configuration, TaskRunner& runner,
                         Platform* platform, Settings& settings);
  void updateGameLauncher(LauncherConfiguration& configuration, Platform* platform,
                          TaskRunner& runner, Settings& settings);
  void runJavaLauncher(TaskRunner& runner, Platform* platform, Settings& settings);
};

#endif  // STARTPAD_TASKS_CHECKCONFIGURATIONTASK_H_
