/*
 * Logs one line, the task's own text or else its parent's, and answers true so that later tasks
 * still run.
 */
#include "startpad/tasks/WarnLogTask.h"

#include <ostream>

#include "startpad/files/LogFile.h"

WarnLogTask::WarnLogTask(std::string text, LogFile& log, TaskFactory& factory)
    : Task(log, factory) {
  message = std::move(text);
}

bool WarnLogTask::run(TaskRunner&, Platform*, Window&, Settings&, std::shared_ptr<Task> parent) {
  log << reportText(parent) << std::endl;
  return true;
}
