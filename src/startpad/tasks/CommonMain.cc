/*
 * Takes the program from its arguments to the last task. The start directory is checked before
 * anything is deleted, because cleaning works on relative paths and would otherwise hit whatever
 * folder is current. Temporary files go in both modes; "--clean" then removes the items and ends
 * without running a task.
 */
#include "startpad/tasks/CommonMain.h"

#include <algorithm>
#include <clocale>

#include "startpad/Startup.h"
#include "startpad/configuration/Settings.h"
#include "startpad/files/File.h"
#include "startpad/platform/Platform.h"
#include "startpad/tasks/DefualtTaskFactory.h"
#include "startpad/tasks/TaskRunner.h"

namespace {

const char* const kCleanedItems[] = {"game",        "runtime",         "tools",
                                     "nativelog.txt", "launcherLog.txt", "launcher.dll"};

}  // namespace

void commonMain(Platform* platform, Window* window, LogFile& log, std::vector<std::string>& args) {
  std::setlocale(LC_ALL, "");
  Settings settings(platform, args);
  printRuntimeInfo(platform, log, settings);
  if (!settings.checkValidStartDirectory(platform))
    return;
  platform->clearTmpFiles(settings);
  if (std::find(args.begin(), args.end(), "--clean") != args.end()) {
    clean();
    return;
  }
  // Tasks call back into the factory while they run, so it has to outlive runTasks.
  DefualtTaskFactory factory(log);
  TaskRunner runner(platform, *window, settings);
  runner.addTask(factory.createCheckConfigurationTask(), nullptr);
  runner.runTasks();
}

void clean() {
  for (const char* item : kCleanedItems)
    File(item).remove();
}
