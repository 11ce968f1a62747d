/*
 * Gathers the start-up helpers of the startpad: reading the process's arguments and working
 * directory, logging the settings, setting executable flags and starting the updater. The caller
 * reads the arguments and the start directory and passes them to handOverToUpdater, which builds
 * the updater's command line with getUpdaterArguments. The functions keep no state between calls
 * and take their paths from the settings or the bundle path.
 */
#include "startpad/Startup.h"

#include <unistd.h>

#include <climits>
#include <cstring>
#include <fstream>
#include <iterator>
#include <ostream>

#include "startpad/configuration/Settings.h"
#include "startpad/files/FindFilesPatterns.h"
#include "startpad/files/LogFile.h"
#include "startpad/platform/Platform.h"

const char kStartpadExecutable[] = "MacOS/startpad";
const char kUpdaterExecutable[] = "Tessarion Updater.app/Contents/MacOS/patchrunner";
const char kRenderhostExecutable[] = "Frameworks/renderhost.app/Contents/MacOS/renderhost";
const char kUpdaterApplication[] = "Contents/Tessarion Updater.app";

namespace {

// The updater application's own executable inside it.
constexpr char kApplicationExecutable[] = "Contents/MacOS/patchrunner";

}  // namespace

std::string getWorkingDirectory() {
  char buffer[PATH_MAX];
  return ::getcwd(buffer, sizeof(buffer)) ? buffer : "";
}

std::vector<std::string> getProcessArguments(int argc, char** argv) {
  std::ifstream in("/proc/self/cmdline", std::ios::binary);
  const std::string record((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<std::string> arguments;
  // Each argument ends with a NUL, so "a\0\0b\0" gives "a", "" and "b": empty arguments are kept,
  // and the last NUL adds no extra one. Without a final NUL, substr takes the rest of the record
  // and the loop stops.
  for (size_t start = 0; start < record.size();) {
    const size_t end = record.find('\0', start);
    arguments.push_back(record.substr(start, end - start));
    if (end == std::string::npos)
      break;
    start = end + 1;
  }
  // An unopened or empty record leaves the list empty, and only then is argv copied.
  if (arguments.empty()) {
    for (int i = 0; i < argc; ++i)
      arguments.emplace_back(argv[i]);
  }
  return arguments;
}

void printRuntimeInfo(Platform* platform, LogFile& log, Settings& settings) {
  log << "Native Launcher Version: " << settings.version << std::endl;
  log << "Operating System: " << platform->getOSFriendlyName() << std::endl;
  log << "Application Hash: " << settings.appHash << std::endl;
  log << "Application Data directory: " << platform->getAppDataFolder() << std::endl;
  log << "Executable Path: " << settings.executable.path << std::endl;
  log << "App Directory dir: " << settings.appDir << std::endl;
  log << "Start dir: " << settings.workDir.path << std::endl;
  log << "Launcher dir: " << settings.launcherDir.path << std::endl;
  log << "TmpDir dir: " << settings.tmpDir.path << std::endl;
  log << "(Optional) Java Launcher hash: " << settings.jarHash << std::endl;
  log << "Java Version: " << settings.latestJava << std::endl;
  log << "x64: " << settings.x64 << std::endl;
  platform->printProxyInformation();
}

File getJavaHome(Platform* platform, Settings& settings) {
  return File(platform->getJavaDir(settings.x64, "."), settings.latestJava);
}

void markFilesAsExecutable(Platform* platform, Settings& settings) {
  const File javaHome = getJavaHome(platform, settings);
  std::vector<File> programs;
  // Every file found in the runtime's "bin" gets the flag, so new tools there need no change here.
  const File bin(javaHome, "bin");
  File(bin).findFiles(FILES_ONLY, FindFilesPatterns::mAllFiles, false, programs, bin.path);
  for (File& program : programs)
    program.setExecutableFlag();
  // Java starts child processes through this helper on Unix systems. It lies in "lib", outside the
  // folder searched above, and not every runtime has it, hence the separate test.
  File spawnHelper(javaHome, "lib/jspawnhelper");
  if (spawnHelper.exist())
    spawnHelper.setExecutableFlag();
  const File appDir(settings.appDir);
  // These three paths are relative to appDir, unlike kUpdaterApplication, which starts at the
  // bundle.
  for (const char* executable : {kStartpadExecutable, kUpdaterExecutable, kRenderhostExecutable})
    File(appDir, executable).setExecutableFlag();
}

std::vector<std::string> getUpdaterArguments(const std::string& bundlePath,
                                             const Settings& settings,
                                             const std::vector<std::string>& processArguments) {
  std::vector<std::string> arguments = {"--nativePath",        bundlePath,
                                        "--nativeStartupPath", bundlePath + "/Contents",
                                        "--nativeExecutable",  settings.executable.path};
  // Skips the executable's own path: {"startpad", "--a"} adds just "--a" after the six strings
  // above. The size test also protects begin() + 1 when the list is empty.
  if (processArguments.size() > 1)
    arguments.insert(arguments.end(), processArguments.begin() + 1, processArguments.end());
  return arguments;
}

bool handOverToUpdater(Platform* platform, LogFile& log, Settings& settings,
                       const std::string& bundlePath, const std::string& startDirectory,
                       const std::vector<std::string>& processArguments) {
  log << "We need to update!" << std::endl;
  const File updater(File(File(bundlePath), kUpdaterApplication), kApplicationExecutable);
  // The result is used as an errno value: 0 means the updater was started, and anything else is
  // given to strerror for the log.
  const int error = spawnProgram(updater.path,
                                 getUpdaterArguments(bundlePath, settings, processArguments),
                                 startDirectory, false, true);
  if (error == 0)
    return true;
  log << "Unable to start the updater " << updater.path << ": " << std::strerror(error)
      << std::endl;
  // The user is told before false is returned, so the caller need not show a second message for
  // the same failure.
  platform->showMessageBox(settings.updateNativeLauncherMessage, settings);
  return false;
}
