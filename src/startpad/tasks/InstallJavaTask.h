#ifndef STARTPAD_TASKS_INSTALLJAVATASK_H_
#define STARTPAD_TASKS_INSTALLJAVATASK_H_

#include "startpad/files/File.h"
#include "startpad/tasks/InstallTask.h"

// Installs a downloaded Java runtime: "<base>.lzma" decodes to "<base>.zip", which unpacks into
// a folder beside the target and then takes the target's place.
class InstallJavaTask : public InstallTask {
 public:
  InstallJavaTask(std::string archiveBase, File target, std::shared_ptr<Task> success,
                  std::shared_ptr<Task> failure, LogFile& log, TaskFactory& factory);

  bool run(TaskRunner& runner, Platform* platform, Window& window, Settings& settings,
           std::shared_ptr<Task> parent) override;

 private:
  // Puts the unpacked folder in the target's place. A runtime already there (the same version)
  // steps aside to |previous| first and comes back when the new one cannot be placed (or, in
  // run, when the user cancelled), so a working runtime is never lost to a failed installation.
  bool placeRuntime(const File& unpacked, const File& previous);

  File archiveBase;
  File target;
};

#endif  // STARTPAD_TASKS_INSTALLJAVATASK_H_
