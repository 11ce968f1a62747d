/*
 * Shows one message box, with the task's own text or else its parent's, and answers false, so
 * tasks still queued behind it do not run.
 */
#include "startpad/tasks/FailMessageTask.h"

#include "startpad/platform/Platform.h"

FailMessageTask::FailMessageTask(std::string text, bool notInstalled, LogFile& log,
                                 TaskFactory& factory)
    : Task(log, factory), notInstalled(notInstalled) {
  message = std::move(text);
}

bool FailMessageTask::run(TaskRunner&, Platform* platform, Window&, Settings& settings,
                          std::shared_ptr<Task> parent) {
  platform->showMessageBox(reportText(parent), settings);
  return false;
}
