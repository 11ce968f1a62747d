#ifndef STARTPAD_TASKS_INSTALLTASK_H_
#define STARTPAD_TASKS_INSTALLTASK_H_

#include <atomic>
#include <memory>

#include "startpad/tasks/Task.h"

// What the two installing tasks share: closing the window marks the installation cancelled, and
// the outcome queues the success or the failure task, whichever is set.
class InstallTask : public Task {
 public:
  InstallTask(std::shared_ptr<Task> success, std::shared_ptr<Task> failure, LogFile& log,
              TaskFactory& factory);

 protected:
  // Clears the cancelled mark and lets a close of the window set it.
  void watchForClose(Window& window);
  void stopWatching(Window& window);
  bool cancelled() const;
  // Queues the success task when |installed| and nothing cancelled, else the failure task.
  void queueOutcome(TaskRunner& runner, bool installed);

 private:
  std::shared_ptr<Task> success;
  std::shared_ptr<Task> failure;
  // Shared with the close handler, which may run on the window's thread.
  std::shared_ptr<std::atomic<bool>> cancelledMark;
};

#endif  // STARTPAD_TASKS_INSTALLTASK_H_
