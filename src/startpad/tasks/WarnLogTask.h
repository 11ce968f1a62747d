#ifndef STARTPAD_TASKS_WARNLOGTASK_H_
#define STARTPAD_TASKS_WARNLOGTASK_H_

#include "startpad/tasks/Task.h"

// Writes a failure to the log and lets the run go on.
class WarnLogTask : public Task {
 public:
  WarnLogTask(std::string message, LogFile& log, TaskFactory& factory);

  bool run(TaskRunner& runner, Platform* platform, Window& window, Settings& settings,
           std::shared_ptr<Task> parent) override;
};

#endif  // STARTPAD_TASKS_WARNLOGTASK_H_
