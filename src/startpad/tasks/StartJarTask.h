#ifndef STARTPAD_TASKS_STARTJARTASK_H_
#define STARTPAD_TASKS_STARTJARTASK_H_

#include <vector>

#include "startpad/tasks/Task.h"

// Runs the launcher jar with the installed runtime and waits for it to end.
class StartJarTask : public Task {
 public:
  StartJarTask(LogFile& log, TaskFactory& factory);

  bool run(TaskRunner& runner, Platform* platform, Window& window, Settings& settings,
           std::shared_ptr<Task> parent) override;

  static std::vector<std::string> javaArguments(Platform* platform, const Settings& settings);
};

#endif  // STARTPAD_TASKS_STARTJARTASK_H_
