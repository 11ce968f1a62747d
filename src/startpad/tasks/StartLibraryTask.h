#ifndef STARTPAD_TASKS_STARTLIBRARYTASK_H_
#define STARTPAD_TASKS_STARTLIBRARYTASK_H_

#include <vector>

#include "startpad/tasks/Task.h"

// Starts the application again after an update; the run ends with it.
class StartLibraryTask : public Task {
 public:
  StartLibraryTask(LogFile& log, TaskFactory& factory);

  // Always false.
  bool run(TaskRunner& runner, Platform* platform, Window& window, Settings& settings,
           std::shared_ptr<Task> parent) override;

  // The arguments the application was handed over with: without the executable path that
  // leads them and without the version switch that the settings appended.
  static std::vector<std::string> relaunchArguments(const Settings& settings);
};

#endif  // STARTPAD_TASKS_STARTLIBRARYTASK_H_
