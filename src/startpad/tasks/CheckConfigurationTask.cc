/*
 * Compares the installation with the manifest and queues the work that follows. The run method
 * asks LauncherConfiguration what is outdated, and the helper methods turn each yes into tasks on
 * the runner; none of them downloads anything itself. A download task carries its install task as
 * success and a message task as failure, so those are created first. Settings are shared with the
 * later tasks and are partly changed here, while the work is still only queued.
 */
#include "startpad/tasks/CheckConfigurationTask.h"

#include <ostream>

#include "startpad/configuration/LauncherConfiguration.h"
#include "startpad/configuration/Settings.h"
#include "startpad/files/File.h"
#include "startpad/files/LogFile.h"
#include "startpad/platform/Platform.h"
#include "startpad/tasks/TaskFactory.h"
#include "startpad/tasks/TaskRunner.h"

namespace {

// Counts all attempts, the first included: DownloadFileTask loops from 0 up to this number.
constexpr int kDownloadTries = 3;

}  // namespace

CheckConfigurationTask::CheckConfigurationTask(LogFile& log, TaskFactory& factory)
    : Task(log, factory) {}

// Each decision of the configuration logs its reasoning when asked, so the questions are asked
// in this order and number.
bool CheckConfigurationTask::run(TaskRunner& runner, Platform* platform, Window&,
                                 Settings& settings, std::shared_ptr<Task>) {
  LauncherConfiguration configuration(platform, settings, log);
  if (configuration.loaded) {
    log << "Downloaded config" << std::endl;
    if (configuration.shouldUpdateNativeLauncher()) {
      updateNativeLauncher(configuration, runner, settings, platform);
      // Off OSX the run ends with the native update queued, so no Java update and no launcher
      // start is queued along with it. On OSX the flow goes on to queue the start as well.
      if (!platform->isOSX())
        return true;
    }
    // On OSX the first operand is already false, so the configuration is not asked again.
    // Elsewhere, an up-to-date native launcher is asked about three times in one run: above, here
    // and before the start.
    if (!platform->isOSX() && !configuration.shouldUpdateNativeLauncher()) {
      if (configuration.shouldUpdateJavaRuntime())
        updateJavaVersion(configuration, runner, platform, settings);
      if (configuration.shouldUpdateJavaLauncher())
        updateGameLauncher(configuration, platform, runner, settings);
    }
    log << "Check to see if we can run the launcher" << std::endl;
    if (platform->isOSX() || !configuration.shouldUpdateNativeLauncher())
      runJavaLauncher(runner, platform, settings);
    return true;
  }
  // Without a manifest only the game launcher can still be updated, whatever the platform. The
  // configuration then decides whether the installed parts suffice to start; if not, the failure
  // message is queued instead.
  log << "Failed to download manifest" << std::endl;
  if (configuration.shouldUpdateJavaLauncher())
    updateGameLauncher(configuration, platform, runner, settings);
  if (configuration.canRunWithoutConfig()) {
    runJavaLauncher(runner, platform, settings);
  } else {
    runner.addTaskNext(factory.createFailMessageTask(settings.downloadGameMessage, true), nullptr);
  }
  return true;
}

// Two different hashes are in play: the log names appHash, while the downloaded file is checked
// against downloadHash.
void CheckConfigurationTask::updateNativeLauncher(LauncherConfiguration& configuration,
                                                  TaskRunner& runner, Settings& settings,
                                                  Platform* platform) {
  log << "Native launcher outdated!" << std::endl;
  log << "Hash should be " << configuration.appHash << std::endl;
  // The download writes to this path and the update task reads its archive from it, so both must
  // be given the same string.
  const std::string target = settings.tmpDir.path + "/tmpLauncher.tmp";
  auto update = factory.createUpdateLauncherTask(target, nullptr);
  auto failure = factory.createFailMessageTask(settings.updateNativeLauncherMessage, false);
  const char* label = platform->isOSX() ? "Downloading runtime" : "Downloading native launcher";
  runner.addTask(factory.createDownloadFileTask(configuration.appLink, target, label,
                                                kDownloadTries, configuration.downloadHash,
                                                update, failure),
                 shared_from_this());
}

void CheckConfigurationTask::updateJavaVersion(LauncherConfiguration& configuration,
                                               TaskRunner& runner, Platform* platform,
                                               Settings& settings) {
  log << "Update Java Version" << std::endl;
  const File runtime(platform->getJavaDir(settings.x64, "."), configuration.jreVersion);
  log << "Runtime outdated!" << std::endl;
  log << "Runtime version should be should be " << configuration.jreVersion << std::endl;
  // This choice must come before latestJava is overwritten below. An empty value means there is no
  // runtime to fall back on, so the message says not installed; otherwise it reports a failed
  // update. Assigning first would hide the empty case whenever the manifest names a version.
  auto failure = settings.latestJava.empty()
                     ? factory.createFailMessageTask(settings.downloadRuntimeMessage, true)
                     : factory.createFailMessageTask(settings.updateRuntimeMessage, false);
  // Set at queueing time, so tasks that run later already see the new version name.
  settings.latestJava = configuration.jreVersion;
  // The install task gets the base without a suffix, while the download is stored under the base
  // plus ".lzma". A change to either name has to be matched in the install task.
  const File archiveBase(settings.tmpDir, "/_tmpJava");
  auto install = factory.createInstallJavaTask(archiveBase.path, runtime, nullptr, nullptr);
  runner.addTask(factory.createDownloadFileTask(configuration.jreUrl, archiveBase.path + ".lzma",
                                                "Downloading runtime", kDownloadTries,
                                                configuration.jreSha1, install, failure),
                 shared_from_this());
}

void CheckConfigurationTask::updateGameLauncher(LauncherConfiguration& configuration,
                                                Platform* platform, TaskRunner& runner,
                                                Settings& settings) {
  log << "Game launcher outdated!" << std::endl;
  const bool useJar = platform->shouldUseJar(settings);
  // Without a jar, Windows drops the existing launcher folder before the library is installed;
  // with a jar, a missing folder is created. In the other combinations, such as a jar with the
  // folder present, it is left alone.
  if (platform->isWindows() && settings.launcherDir.isDirectory() && !useJar)
    settings.launcherDir.remove();
  else if (!settings.launcherDir.isDirectory() && useJar)
    settings.launcherDir.mkDirs();

  // The library form needs no download here, so its install task is queued directly and gets the
  // failure message itself.
  if (!useJar) {
    auto failure = factory.createFailMessageTask(settings.updateGameLauncherMessage, false);
    runner.addTask(factory.createInstallLauncherLibraryTask(nullptr, failure), nullptr);
    return;
  }
  // The suffix is joined without a separator: a base ending in "launcher" is downloaded to a name
  // ending in "launchertmp.jar.lzma". The install task receives only the base.
  const std::string archiveBase = File(settings.tmpDir, "launcher").path;
  // An empty jarHash stands for no installed jar, which selects the not-installed message; with a
  // hash present, only the update is reported as failed.
  auto failure = settings.jarHash.empty()
                     ? factory.createFailMessageTask(settings.downloadGameLauncherMessage, true)
                     : factory.createFailMessageTask(settings.updateGameLauncherMessage, false);
  auto install = factory.createInstallLauncherJarTask(archiveBase, nullptr, nullptr);
  runner.addTask(factory.createDownloadFileTask(configuration.jarLzmaUrl,
                                                archiveBase + "tmp.jar.lzma",
                                                "Downloading launcher", kDownloadTries,
                                                configuration.jarLzmaSha1, install, failure),
                 nullptr);
}

// Asks the same platform question as updateGameLauncher, so the form that is started is the form
// that was updated.
void CheckConfigurationTask::runJavaLauncher(TaskRunner& runner, Platform* platform,
                                             Settings& settings) {
  runner.addTask(platform->shouldUseJar(settings) ? factory.createStartJarTask()
                                                  : factory.createStartLibraryTask(),
                 shared_from_this());
}
