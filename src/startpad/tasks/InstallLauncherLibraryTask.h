#ifndef STARTPAD_TASKS_INSTALLLAUNCHERLIBRARYTASK_H_
#define STARTPAD_TASKS_INSTALLLAUNCHERLIBRARYTASK_H_

#include "startpad/tasks/Task.h"

// The launcher library ships inside the application, so there is nothing to install; the flow
// still queues this task where a launcher update was asked for.
class InstallLauncherLibraryTask : public Task {
 public:
  InstallLauncherLibraryTask(std::shared_ptr<Task> success, std::shared_ptr<Task> failure,
                             LogFile& log, TaskFactory& factory);

  bool run(TaskRunner& runner, Platform* platform, Window& window, Settings& settings,
           std::shared_ptr<Task> parent) override;

 private:
  std::shared_ptr<Task> success;
  std::shared_ptr<Task> failure;
};

#endif  // STARTPAD_TASKS_INSTALLLAUNCHERLIBRARYTASK_H_
