/*
 * Decodes a downloaded jar to a temporary file and moves it over the installed one. Each step
 * depends on the one before, and the combined result goes to queueOutcome, which also weighs a
 * window close. The run continues in either case.
 */
#include "startpad/tasks/InstallLauncherJarTask.h"

#include <ostream>

#include "startpad/configuration/Settings.h"
#include "startpad/files/File.h"
#include "startpad/files/LogFile.h"
#include "startpad/platform/Platform.h"
#include "startpad/tasks/Window.h"

InstallLauncherJarTask::InstallLauncherJarTask(std::string archiveBase,
                                               std::shared_ptr<Task> success,
                                               std::shared_ptr<Task> failure, LogFile& log,
                                               TaskFactory& factory)
    : InstallTask(std::move(success), std::move(failure), log, factory),
      archiveBase(std::move(archiveBase)) {}

bool InstallLauncherJarTask::run(TaskRunner& runner, Platform* platform, Window& window,
                                 Settings& settings, std::shared_ptr<Task>) {
  log << "Installing launcher jar" << std::endl;
  watchForClose(window);
  window.setIndeterminate(true);
  window.setText("Unpacking launcher jar");
  log << "Unpacking launcher jar" << std::endl;
  window.setSubText("");
  window.setProgress(100);

  // The base is joined without a separator: "dl/" gives "dl/tmp.jar.lzma", while "dl/a" gives
  // "dl/atmp.jar.lzma".
  const File lzma(archiveBase + "tmp.jar.lzma");
  File jar(archiveBase + "tmp.jar");
  const File destination(settings.launcherDir, settings.jarName);
  // The installed jar stays when the new one did not decode whole.
  bool installed = platform->unpackLZMA(lzma.path, jar.path);
  lzma.remove();
  if (installed) {
    // The old jar makes room for the move, and mkDirs covers a first installation, where the
    // launcher folder may not exist yet.
    destination.remove();
    settings.launcherDir.mkDirs();
    installed = jar.move(destination.path, log);
  }
  queueOutcome(runner, installed);
  stopWatching(window);
  return true;
}
