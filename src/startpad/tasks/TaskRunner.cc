/*
 * Walks a vector by index while the tasks it runs insert into that same vector.
 */
#include "startpad/tasks/TaskRunner.h"

#include <algorithm>

#include "startpad/tasks/Task.h"

TaskRunner::TaskRunner(Platform*& platform, Window& window, Settings& settings)
    : platform(platform), running(0), window(window), settings(settings) {}

void TaskRunner::addTask(std::shared_ptr<Task> task, std::shared_ptr<Task> parent) {
  queue.emplace_back(std::move(task), std::move(parent));
}

void TaskRunner::addTaskNext(std::shared_ptr<Task> task, std::shared_ptr<Task> parent) {
  // With task 2 of 5 running, the new pair lands at index 3. The minimum keeps the position valid
  // for an empty queue or after the last task has finished.
  size_t position = std::min(running + 1, queue.size());
  queue.emplace(queue.begin() + position, std::move(task), std::move(parent));
}

void TaskRunner::runTasks() {
  for (running = 0; running < queue.size(); running++) {
    // A copy, because the task may queue more pairs and move the queue's storage.
    QueuedTask current = queue[running];
    if (!current.first->run(*this, platform, window, settings, current.second))
      return;
  }
}
