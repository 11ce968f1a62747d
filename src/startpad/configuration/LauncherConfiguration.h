#ifndef STARTPAD_CONFIGURATION_LAUNCHERCONFIGURATION_H_
#define STARTPAD_CONFIGURATION_LAUNCHERCONFIGURATION_H_

#include <string>

class LogFile;
class Platform;
class Settings;

// The manifest: fetched once by the constructor, then read-only. It answers whether the
// startpad, the runtime or the launcher jar must be updated, and whether the launcher can start
// without it. The settings, the log and the platform must outlive it.
class LauncherConfiguration {
 public:
  LauncherConfiguration(Platform* platform, Settings& settings, LogFile& log);
  ~LauncherConfiguration();

  LauncherConfiguration(const LauncherConfiguration&) = delete;
  LauncherConfiguration& operator=(const LauncherConfiguration&) = delete;

  // These three log their reasoning.
  bool shouldUpdateNativeLauncher();
  bool shouldUpdateJavaRuntime();
  bool shouldUpdateJavaLauncher();
  bool canRunWithoutConfig();
  // Asked once a manifest was loaded.
  bool needsUpdate();

  bool loaded;
  std::string appHash;
  std::string appLink;
  std::string downloadHash;
  std::string jreVersion;
  std::string jreUrl;
  std::string jreSha1;
  std::string jarLzmaUrl;
  std::string jarLzmaSha1;
  std::string jarSha1;

  LogFile& log;
  Settings& settings;
  Platform* platform;

 private:
  // Only a complete 2xx answer with a body; empty otherwise.
  std::string fetchManifest();
  // The four steps of judging one installed file against its expected digest.
  bool shouldUpdateInstalledFile(const std::string& path, const std::string& expected,
                                 const std::string& actual, const char* missingText,
                                 const char* unknownText, const char* currentText,
                                 const char* outdatedText);
};

#endif  // STARTPAD_CONFIGURATION_LAUNCHERCONFIGURATION_H_
