#ifndef STARTPAD_PLATFORM_PLATFORMOSX_H_
#define STARTPAD_PLATFORM_PLATFORMOSX_H_

#include <string>
#include <vector>

#include "startpad/platform/PlatformCommon.h"

// The user's application-data folder plus "/tessarion"; not created here.
std::string getOSXAppFolder();
// The application bundle that holds the running executable ("…/Tessarion.app"), or the
// executable's folder when it runs outside a bundle.
std::string getMainBundlePath();

// The platform of the shipped application. Alerts go to standard error and, when
// $TESSARION_ALERT_FILE names a file, are appended there as well.
class PlatformOSX : public PlatformCommon {
 public:
  explicit PlatformOSX(LogFile& logFile);
  ~PlatformOSX() override;

  std::string getPlatformName() const override;
  std::string getAppDataFolder() override;
  // "--nativeExecutable"'s value when given, else the running executable.
  std::string getApplicationExecutableName(const std::vector<std::string>& arguments) override;
  // "--nativeStartupPath"'s value when given, else the bundle's "Contents" folder.
  std::string getApplicationDir(const std::vector<std::string>& arguments) override;
  bool is64Compatible() override;
  void showMessageBox(std::string text, Settings& settings) override;
  void setRunDir(const std::string& path) override;
  std::string getOSFriendlyName() override;
  std::string getJavaExecutablePath() override;
  bool shouldUseJar(const Settings& settings) override;
  bool isWindows() override;
  // Replaces every file of the application folder with the archive's contents; false, before
  // anything is deleted, when the folder is not the bundle's "Contents" or there is no archive.
  bool unpackUpdater(const File& archive, Settings& settings, Window& window) override;
  bool isOSX() override;
  void setRolloutPercent(int percent) override;
};

#endif  // STARTPAD_PLATFORM_PLATFORMOSX_H_
