#ifndef STARTPAD_TASKS_UPDATELAUNCHERTASK_H_
#define STARTPAD_TASKS_UPDATELAUNCHERTASK_H_

#include "startpad/tasks/Task.h"

// Puts a downloaded application archive in place of the running installation.
class UpdateLauncherTask : public Task {
 public:
  UpdateLauncherTask(std::string archivePath, std::shared_ptr<Task> failure, LogFile& log,
                     TaskFactory& factory);

  bool run(TaskRunner& runner, Platform* platform, Window& window, Settings& settings,
           std::shared_ptr<Task> parent) override;

 private:
  // Hands the archive to the separate updater program, which replaces the files once this
  // process has gone.
  bool startExternalUpdater(TaskRunner& runner, Settings& settings);
  // An unpacking that failed ends the run with a message instead of starting a half-replaced
  // application.
  bool reportFailedUnpack(TaskRunner& runner, Platform* platform, Settings& settings);

  std::string archivePath;
  std::shared_ptr<Task> failure;
};

#endif  // STARTPAD_TASKS_UPDATELAUNCHERTASK_H_
