#ifndef STARTPAD_TASKS_FAILMESSAGETASK_H_
#define STARTPAD_TASKS_FAILMESSAGETASK_H_

#include "startpad/tasks/Task.h"

// Shows a failure to the user and ends the run.
class FailMessageTask : public Task {
 public:
  FailMessageTask(std::string message, bool notInstalled, LogFile& log, TaskFactory& factory);

  bool run(TaskRunner& runner, Platform* platform, Window& window, Settings& settings,
           std::shared_ptr<Task> parent) override;

  // The component the message names had no installed copy; nothing depends on it yet.
  bool notInstalled;
};

#endif  // STARTPAD_TASKS_FAILMESSAGETASK_H_
