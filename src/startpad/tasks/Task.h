#ifndef STARTPAD_TASKS_TASK_H_
#define STARTPAD_TASKS_TASK_H_

#include <memory>
#include <string>

class LogFile;
class Platform;
class Settings;
class TaskFactory;
class TaskRunner;
class Window;

// One step of the update flow. Every task is owned by a shared pointer from its creation (the
// factory makes it so), so a task can hand itself to the runner as the parent of the tasks it
// queues.
class Task : public std::enable_shared_from_this<Task> {
 public:
  Task(LogFile& log, TaskFactory& factory);
  virtual ~Task();

  // True lets the runner go on with the next queued task; false ends the whole run.
  virtual bool run(TaskRunner& runner, Platform* platform, Window& window, Settings& settings,
                   std::shared_ptr<Task> parent) = 0;

  // Failure tasks report their own message, else their parent's, else "Unknown error".
  std::string reportText(const std::shared_ptr<Task>& parent) const;

  std::string message;

 protected:
  LogFile& log;
  TaskFactory& factory;
};

#endif  // STARTPAD_TASKS_TASK_H_
