// The application update of PlatformOSX: the downloaded archive replaces the application folder.

#include <ostream>
#include <string>
#include <vector>

#include "startpad/Startup.h"
#include "startpad/configuration/Settings.h"
#include "startpad/files/File.h"
#include "startpad/files/FindFilesPatterns.h"
#include "startpad/files/LogFile.h"
#include "startpad/platform/PlatformOSX.h"
#include "startpad/tasks/JavaRuntimeFiles.h"
#include "startpad/tasks/Window.h"

namespace {

const char* const kReplacedItems[] = {"runtime", "game", "launcher.jar", "Updater.app"};

// Whether |file| lies in |folder| (resolved), judged by its parent folder, so a symbolic link
// inside counts as inside while whatever a linked folder leads to does not.
bool IsInside(const File& file, const std::string& resolvedFolder) {
  const std::string::size_type slash = file.path.rfind('/');
  const std::string parent = slash == std::string::npos ? "." : file.path.substr(0, slash);
  const std::string resolvedParent = File(parent).getAbsolutePath();
  return resolvedParent == resolvedFolder || resolvedParent.rfind(resolvedFolder + "/", 0) == 0;
}

}  // namespace

bool PlatformOSX::unpackUpdater(const File& archive, Settings& settings, Window& window) {
  window.setProgress(100);
  window.setText("Setting up runtime");
  window.setSubText("");
  window.setIndeterminate(true);

  const File appDir(settings.appDir);
  // Everything below the application folder is deleted next: make sure it is one.
  if (!File(appDir, kStartpadExecutable).isFile() || !archive.isFile()) {
    logFile << "Not replacing " << settings.appDir << " with " << archive.path
            << ": no application folder or no archive" << std::endl;
    return false;
  }
  for (const char* item : kReplacedItems) {
    File replaced(item);
    if (replaced.exist())
      replaced.remove();
  }
  std::vector<File> installed;
  File(appDir).findFiles(FILES_ONLY, FindFilesPatterns::mAllFiles, true, installed, appDir.path);
  const std::string archiveAbsolute = archive.getAbsolutePath();
  const std::string appDirAbsolute = appDir.getAbsolutePath();
  logFile << "Going to extract " << archive.path << " @ " << archiveAbsolute
          << " after we delete current installation" << std::endl;
  for (const File& file : installed) {
    const std::string absolute = file.getAbsolutePath();
    if (absolute == archiveAbsolute || !IsInside(file, appDirAbsolute)) {
      logFile << "Leaving " << file.path << " @ " << absolute << std::endl;
      continue;
    }
    file.remove();
    logFile << "Deleting " << file.path << " @ " << absolute << std::endl;
  }
  const bool unpacked = unpackZip(archive.path, settings.appDir + "/..");
  JavaRuntimeFiles::makeExecutable(File(getJavaDir(settings.x64, "."), settings.latestJava),
                                   logFile);
  archive.remove();
  for (const char* executable : {kStartpadExecutable, kUpdaterExecutable, kRenderhostExecutable})
    File(appDir, executable).setExecutableFlag();
  return unpacked;
}
