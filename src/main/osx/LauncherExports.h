#ifndef MAIN_OSX_LAUNCHEREXPORTS_H_
#define MAIN_OSX_LAUNCHEREXPORTS_H_

#include <string>

// The launcher library's entry points, bound by the startpad under these plain names. The
// strings stay the caller's; the launcher keeps copies of what it needs.
#define LAUNCHER_EXPORT __attribute__((visibility("default")))

extern "C" {

// The startpad's own version record, reported to the pages; call before RunLauncher.
LAUNCHER_EXPORT void SetBootstrapVersionInfo(const std::string& name, const std::string& commit,
                                             const std::string& time);

// Runs the launcher's browser process on the calling (main) thread until the launcher quits.
// An empty |javaExecutable| or |lockDir| means none; the argument after the last "--config"
// names the launch configuration. 0 once the engine has shut down; non-zero when the engine
// could not start.
LAUNCHER_EXPORT int RunLauncher(const std::string& workDir, const std::string& javaExecutable,
                                const std::string& lockDir, int argc, char** argv);

}  // extern "C"

#endif  // MAIN_OSX_LAUNCHEREXPORTS_H_
