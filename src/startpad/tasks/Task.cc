/*
 * Holds the log and factory that tasks share, and chooses report texts, an empty message counting
 * as none.
 */
#include "startpad/tasks/Task.h"

Task::Task(LogFile& log, TaskFactory& factory) : log(log), factory(factory) {}

Task::~Task() = default;

std::string Task::reportText(const std::shared_ptr<Task>& parent) const {
  if (!message.empty())
    return message;
  if (parent && !parent->message.empty())
    return parent->message;
  return "Unknown error";
}
