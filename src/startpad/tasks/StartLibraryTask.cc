/*
 * Finds the application's folder in the arguments this process received and spawns its executable
 * with nearly the same arguments. The run ends whether or not the spawn worked; a failure is only
 * logged.
 */
#include "startpad/tasks/StartLibraryTask.h"

#include <algorithm>
#include <cstring>
#include <ostream>

#include "startpad/Startup.h"
#include "startpad/configuration/Settings.h"
#include "startpad/files/File.h"
#include "startpad/files/LogFile.h"

namespace {

const char kNativePath[] = "--nativePath";
const char kVersionSwitch[] = "--nativeLauncherVersion";

}  // namespace

StartLibraryTask::StartLibraryTask(LogFile& log, TaskFactory& factory) : Task(log, factory) {}

std::vector<std::string> StartLibraryTask::relaunchArguments(const Settings& settings) {
  std::vector<std::string> arguments = settings.arguments;
  if (!arguments.empty())
    arguments.erase(arguments.begin());
  const size_t count = arguments.size();
  // Only a closing pair whose value equals the current version goes. With version "12", {"app",
  // "--nativePath", "/A.app", "--nativeLauncherVersion", "12"} becomes {"--nativePath", "/A.app"};
  // had the last value been "11", the pair would stay. Testing the count first keeps the unsigned
  // subtraction from wrapping.
  if (count >= 2 && arguments[count - 2] == kVersionSwitch &&
      arguments[count - 1] == settings.version) {
    arguments.resize(count - 2);
  }
  return arguments;
}

bool StartLibraryTask::run(TaskRunner&, Platform*, Window&, Settings& settings,
                           std::shared_ptr<Task>) {
  const std::vector<std::string>& arguments = settings.arguments;
  auto found = std::find(arguments.begin(), arguments.end(), kNativePath);
  // The switch may also be the last argument, with no value after it to read.
  if (found == arguments.end() || found + 1 == arguments.end()) {
    log << "Can't start the application..." << std::endl;
    return false;
  }
  const std::string application = *(found + 1);
  log << "Starting application: " << application << std::endl;
  // The application starts as the system starts a bundle: its main executable, detached.
  const File startpad(File(File(application), "Contents"), kStartpadExecutable);
  const int error = spawnProgram(startpad.path, relaunchArguments(settings), "", false, true);
  if (error != 0)
    log << "Unable to start " << startpad.path << ": " << std::strerror(error) << std::endl;
  return false;
}
