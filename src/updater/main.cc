// The bundle's updater program: the startpad hands over to it when the installed application is
// outdated, and it runs the update flow with a progress window on standard error.

#include <iostream>
#include <string>
#include <vector>

#include "startpad/files/File.h"
#include "startpad/files/LogFile.h"
#include "startpad/platform/PlatformOSX.h"
#include "startpad/tasks/CommonMain.h"
#include "updater/CloseSignalWatcher.h"
#include "updater/ConsoleWindow.h"

int main(int argc, char** argv) {
  const File appData(getOSXAppFolder());
  if (!appData.exist())
    appData.mkDirs();
  LogFile log(appData.path + "/updaterlog.txt", false, false);
  PlatformOSX platform(log);
  std::vector<std::string> args(argv, argv + argc);
  ConsoleWindow window(&platform, std::cerr);
  CloseSignalWatcher closeOnSignal(window);
  commonMain(&platform, &window, log, args);
  return 0;
}
