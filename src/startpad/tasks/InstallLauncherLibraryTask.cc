/*
 * Does no work of its own: run answers true, so the runner goes straight on to the next queued
 * task, and neither follow-up task is queued from here.
 */
#include "startpad/tasks/InstallLauncherLibraryTask.h"

InstallLauncherLibraryTask::InstallLauncherLibraryTask(std::shared_ptr<Task> success,
                                                       std::shared_ptr<Task> failure,
                                                       LogFile& log, TaskFactory& factory)
    : Task(log, factory), success(std::move(success)), failure(std::move(failure)) {}

bool InstallLauncherLibraryTask::run(TaskRunner&, Platform*, Window&, Settings&,
                                     std::shared_ptr<Task>) {
  return true;
}
