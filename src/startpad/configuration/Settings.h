#ifndef STARTPAD_CONFIGURATION_SETTINGS_H_
#define STARTPAD_CONFIGURATION_SETTINGS_H_

#include <cstdint>
#include <string>
#include <vector>

#include "startpad/files/File.h"

class Platform;

// The startpad's record of start-up facts, built once from the platform and the process's
// arguments and read by everything after. Building it makes the application directory the
// working directory and appends "--nativeLauncherVersion" and the version to the arguments.
class Settings {
 public:
  // |arguments| must outlive the settings.
  Settings(Platform* platform, std::vector<std::string>& arguments);
  ~Settings();

  Settings(const Settings&) = delete;
  Settings& operator=(const Settings&) = delete;

  // The work directory; on an unusable "--workDir" the empty string, with |error| set.
  std::string getStartDirPath(std::string& appDir, std::string& error,
                              const std::vector<std::string>& arguments, Platform* platform);
  std::string getLaucherPath(std::string& appDir, std::string workDir, Platform* platform);
  static std::string getStringFromGame(const std::string& text);
  // Every occurrence of the non-empty |pattern|, scanning on after each replacement.
  static std::string replaceString(std::string text, const std::string& pattern,
                                   const std::string& replacement);
  // The arguments from the first switch on, without "--repair" and "--skipUpdate".
  std::vector<std::string> getJavaArguments() const;
  // Shows `startDirError` when there is one; true when the work directory is usable.
  bool checkValidStartDirectory(Platform* platform);

  std::string version;
  std::string appDir;
  File executable;
  std::string appHash;
  std::string libraryHash;
  std::string jarHash;
  std::string latestJava;
  File updaterPath;
  std::string jarName;
  std::string manifestUrl;
  std::string mainClass;
  File launcherDir;
  File tmpDir;
  File workDir;
  File lockDir;
  bool x64;
  // 1 normal, 0 after "--skipUpdate", 2 after "--repair".
  int32_t updateMode;

  std::string downloadGameMessage;
  std::string downloadNativeLauncherMessage;
  std::string downloadGameLauncherMessage;
  std::string downloadRuntimeMessage;
  std::string updateNativeLauncherMessage;
  std::string updateGameLauncherMessage;
  std::string updateRuntimeMessage;
  std::string startRuntimeMessage;
  std::string notWritableMessage;
  std::string startDirError;
  std::string launcherTitle;

  std::vector<std::string>& arguments;

 private:
  void readSwitches();
  void setMessages();
};

#endif  // STARTPAD_CONFIGURATION_SETTINGS_H_
