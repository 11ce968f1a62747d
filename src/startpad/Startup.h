#ifndef STARTPAD_STARTUP_H_
#define STARTPAD_STARTUP_H_

#include <string>
#include <vector>

#include "startpad/files/File.h"

class LogFile;
class Platform;
class Settings;

// The bundle paths of the start-up, relative to the application directory.
extern const char kStartpadExecutable[];
extern const char kUpdaterExecutable[];
extern const char kRenderhostExecutable[];
// The updater application, relative to the bundle itself.
extern const char kUpdaterApplication[];

// The process's arguments as the system holds them, the executable's path first; |argv| only
// when the system's record cannot be read.
std::vector<std::string> getProcessArguments(int argc, char** argv);

// Writes the start-up facts to the log, one flushed line each.
void printRuntimeInfo(Platform* platform, LogFile& log, Settings& settings);

// Makes the runtime's programs and the bundle's executables executable; failures are ignored.
void markFilesAsExecutable(Platform* platform, Settings& settings);

// The Java runtime folder: "./runtime/jre-x64/" and the installed runtime's name.
File getJavaHome(Platform* platform, Settings& settings);

// What the updater is started with: the bundle, its "Contents" folder and the startpad's
// executable as switches, then the process's own arguments after the executable's path.
std::vector<std::string> getUpdaterArguments(const std::string& bundlePath,
                                             const Settings& settings,
                                             const std::vector<std::string>& processArguments);

// Starts the updater application of the bundle at |bundlePath| and leaves it running, in
// |startDirectory|, where the process's relative arguments were given. When it cannot be
// started, that is logged and shown, and the answer is false.
bool handOverToUpdater(Platform* platform, LogFile& log, Settings& settings,
                       const std::string& bundlePath, const std::string& startDirectory,
                       const std::vector<std::string>& processArguments);

// The working directory, or "" when it cannot be read.
std::string getWorkingDirectory();

#endif  // STARTPAD_STARTUP_H_
