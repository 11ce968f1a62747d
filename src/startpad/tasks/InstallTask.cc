/*
 * Turns an installation's result and a possible window close into the choice of one follow-up
 * task. A subclass calls watchForClose before its work, then queueOutcome and stopWatching.
 */
#include "startpad/tasks/InstallTask.h"

#include "startpad/tasks/TaskRunner.h"
#include "startpad/tasks/Window.h"

InstallTask::InstallTask(std::shared_ptr<Task> success, std::shared_ptr<Task> failure,
                         LogFile& log, TaskFactory& factory)
    : Task(log, factory),
      success(std::move(success)),
      failure(std::move(failure)),
      cancelledMark(std::make_shared<std::atomic<bool>>(false)) {}

void InstallTask::watchForClose(Window& window) {
  cancelledMark->store(false);
  // The handler holds the mark itself, not the task, so it stays valid whatever becomes of the
  // task.
  window.setOnClose([mark = cancelledMark] { mark->store(true); });
}

void InstallTask::stopWatching(Window& window) {
  window.setOnClose(nullptr);
}

bool InstallTask::cancelled() const {
  return cancelledMark->load();
}

void InstallTask::queueOutcome(TaskRunner& runner, bool installed) {
  const std::shared_ptr<Task>& next = installed && !cancelled() ? success : failure;
  if (next)
    runner.addTaskNext(next, shared_from_this());
}
