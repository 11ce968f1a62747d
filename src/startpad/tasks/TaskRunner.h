#ifndef STARTPAD_TASKS_TASKRUNNER_H_
#define STARTPAD_TASKS_TASKRUNNER_H_

#include <cstddef>
#include <memory>
#include <utility>
#include <vector>

class Platform;
class Settings;
class Task;
class Window;

// Runs the queued tasks one after another on the calling thread. Queued pairs are never removed,
// so every task lives until the runner does.
class TaskRunner {
 public:
  TaskRunner(Platform*& platform, Window& window, Settings& settings);

  // Queues after everything already queued.
  void addTask(std::shared_ptr<Task> task, std::shared_ptr<Task> parent);
  // Queues directly after the running task: of two calls in one run, the later runs first.
  void addTaskNext(std::shared_ptr<Task> task, std::shared_ptr<Task> parent);
  // Starts over at the first queued task; ends after the last or at the first task that
  // answers false.
  void runTasks();

 private:
  using QueuedTask = std::pair<std::shared_ptr<Task>, std::shared_ptr<Task>>;

  std::vector<QueuedTask> queue;
  Platform* platform;
  size_t running;
  Window& window;
  Settings& settings;
};

#endif  // STARTPAD_TASKS_TASKRUNNER_H_
