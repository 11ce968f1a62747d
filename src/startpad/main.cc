// The application's main executable: checks the manifest, hands over to the updater when the
// startpad itself is outdated, and otherwise runs the launcher on this thread.

#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "main/osx/LauncherExports.h"
#include "startpad/Startup.h"
#include "startpad/configuration/Config.h"
#include "startpad/configuration/LauncherConfiguration.h"
#include "startpad/configuration/Settings.h"
#include "startpad/files/File.h"
#include "startpad/files/LogFile.h"
#include "startpad/java/LoadJava.h"
#include "startpad/platform/PlatformOSX.h"

namespace {

constexpr int kNotWritableExitCode = -1;
constexpr int kFailureExitCode = 1;

// Returns the process exit code. The jar branch returns 0 even if Java failed to start, because
// loadJava reports to the log only; the other branch turns any nonzero launcher result into
// kFailureExitCode.
int startLauncher(Platform* platform, LogFile& log, Settings& settings, int argc, char** argv) {
  const File javaHome = getJavaHome(platform, settings);
  // Platforms that start the launcher jar run it inside this process instead.
  if (platform->shouldUseJar(settings)) {
    // The temporary File lives until loadJava returns, by which time the worker that refers to it
    // has ended.
    loadJava(File(javaHome, kJavaVirtualMachineLibrary), javaHome, log, settings);
    return 0;
  }
  const File javaExecutable(javaHome, platform->getJavaExecutablePath());
  SetBootstrapVersionInfo(BuildConfig.versionName, BuildConfig.commitId, BuildConfig.buildTime);
  const int result = RunLauncher(settings.workDir.getAbsolutePath(),
                                 javaExecutable.getAbsolutePath(), settings.lockDir.path, argc,
                                 argv);
  if (result == 0)
    return 0;
  log << "The launcher could not start: " << result << std::endl;
  return kFailureExitCode;
}

}  // namespace

int main(int argc, char** argv) {
  const File appData(getOSXAppFolder());
  if (!appData.exist())
    appData.mkDirs();
  // Without append, each start begins a new log. Declared before the platform, settings and
  // configuration, the log is destroyed after them.
  LogFile log(appData.path + "/nativelog.txt", false, false);
  const std::unique_ptr<Platform> platform = std::make_unique<PlatformOSX>(log);
  const std::vector<std::string> processArguments = getProcessArguments(argc, argv);
  // Settings gets this copy, while the updater later receives the list as the process was given
  // it.
  std::vector<std::string> arguments = processArguments;
  const std::string startDirectory = getWorkingDirectory();
  Settings settings(platform.get(), arguments);
  printRuntimeInfo(platform.get(), log, settings);

  // Checked before the configuration is read, so neither an update nor a launch is tried from a
  // place that cannot be written.
  if (!settings.executable.isWriteable()) {
    platform->showMessageBox(settings.notWritableMessage, settings);
    return kNotWritableExitCode;
  }
  if (!settings.checkValidStartDirectory(platform.get()))
    return kFailureExitCode;

  LauncherConfiguration configuration(platform.get(), settings, log);
  markFilesAsExecutable(platform.get(), settings);
  // An update is considered only with a loaded configuration, and handing over ends this process
  // without starting the launcher.
  if (configuration.loaded && configuration.needsUpdate()) {
    return handOverToUpdater(platform.get(), log, settings, getMainBundlePath(), startDirectory,
                             processArguments)
               ? 0
               : kFailureExitCode;
  }
  // Reached when the startpad is up to date or no configuration was loaded; in the second case the
  // installation must be able to run without one.
  if (configuration.loaded || configuration.canRunWithoutConfig())
    return startLauncher(platform.get(), log, settings, argc, argv);
  platform->showMessageBox(settings.downloadGameMessage, settings);
  // The user has been told by the message box, so this ending counts as success.
  return 0;
}
