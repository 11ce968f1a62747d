/*
 * Unpacks an update and then takes one of two routes. On Windows a separate updater program is
 * started and this run ends; elsewhere the archive is unpacked by this process itself. A failure
 * goes to the failure task when one was given.
 */
#include "startpad/tasks/UpdateLauncherTask.h"

#include <ostream>
#include <vector>

#include "startpad/configuration/Settings.h"
#include "startpad/files/File.h"
#include "startpad/files/LogFile.h"
#include "startpad/platform/Platform.h"
#include "startpad/tasks/TaskRunner.h"

namespace {

// The updater's simulation switches, by update mode.
const char* SimulationSwitch(int updateMode) {
  switch (updateMode) {
    case 3:
      return "--simulate_COMPLETE_SUCCESS";
    case 4:
      return "--simulate_LEFTOVER_BACKUP";
    case 5:
      return "--simulate_BACKUP_FAILED";
    case 6:
      return "--simulate_ROLLED_BACK";
    case 7:
      return "--simulate_COMPLETE_FAILURE";
    default:
      return nullptr;
  }
}

}  // namespace

UpdateLauncherTask::UpdateLauncherTask(std::string archivePath, std::shared_ptr<Task> failure,
                                       LogFile& log, TaskFactory& factory)
    : Task(log, factory), archivePath(std::move(archivePath)), failure(std::move(failure)) {}

bool UpdateLauncherTask::run(TaskRunner& runner, Platform* platform, Window& window,
                             Settings& settings, std::shared_ptr<Task>) {
  // On Windows the thing to unpack is the updater; the downloaded archive is passed on to it as an
  // argument later.
  const File archive = platform->isWindows() ? settings.updaterPath : File(archivePath);
  const bool unpacked = platform->unpackUpdater(archive, settings, window);
  if (platform->isWindows())
    return startExternalUpdater(runner, settings);
  if (!unpacked)
    return reportFailedUnpack(runner, platform, settings);
  // On macOS the runner goes on to the next queued task; on the other systems that get here the
  // run ends.
  return platform->isOSX();
}

bool UpdateLauncherTask::startExternalUpdater(TaskRunner& runner, Settings& settings) {
  settings.launcherDir.remove();
  // The updater gets this program's path first and the archive second; the launcher arguments and
  // at most one simulation switch follow.
  std::vector<std::string> arguments{settings.executable.path, archivePath};
  for (const std::string& argument : settings.getJavaArguments())
    arguments.push_back(argument);
  if (const char* simulation = SimulationSwitch(settings.updateMode))
    arguments.push_back(simulation);
  // False ends the run once the updater has started. The failure task gets no parent, so it can
  // report only its own message or "Unknown error".
  if (!settings.updaterPath.launchApplication(arguments, ".", false, log) && failure) {
    runner.addTask(failure, nullptr);
    return true;
  }
  return false;
}

bool UpdateLauncherTask::reportFailedUnpack(TaskRunner& runner, Platform* platform,
                                            Settings& settings) {
  // Set before queueing, because a failure task without a text of its own reads this one through
  // its parent pointer.
  message = settings.updateNativeLauncherMessage;
  if (failure) {
    runner.addTaskNext(failure, shared_from_this());
    return true;
  }
  platform->showMessageBox(message, settings);
  return false;
}
