#ifndef STARTPAD_TASKS_INSTALLLAUNCHERJARTASK_H_
#define STARTPAD_TASKS_INSTALLLAUNCHERJARTASK_H_

#include "startpad/tasks/InstallTask.h"

// Installs a downloaded launcher jar: "<base>tmp.jar.lzma" decodes to "<base>tmp.jar", which
// replaces the jar in the launcher folder.
class InstallLauncherJarTask : public InstallTask {
 public:
  InstallLauncherJarTask(std::string archiveBase, std::shared_ptr<Task> success,
                         std::shared_ptr<Task> failure, LogFile& log, TaskFactory& factory);

  bool run(TaskRunner& runner, Platform* platform, Window& window, Settings& settings,
           std::shared_ptr<Task> parent) override;

 private:
  std::string archiveBase;
};

#endif  // STARTPAD_TASKS_INSTALLLAUNCHERJARTASK_H_
