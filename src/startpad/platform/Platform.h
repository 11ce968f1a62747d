#ifndef STARTPAD_PLATFORM_PLATFORM_H_
#define STARTPAD_PLATFORM_PLATFORM_H_

#include <string>
#include <vector>

#include "startpad/files/File.h"

class Settings;
class Window;

// The startpad's view of the operating system: its folders and executable, the layout of the
// bundled Java runtime, alerts, the working directory, runtime clean-up, and the facts by which
// shared code chooses its platform's way.
class Platform {
 public:
  virtual ~Platform();

  virtual std::string getPlatformName() const = 0;
  virtual std::string getAppDataFolder() = 0;
  virtual std::string getApplicationExecutableName(const std::vector<std::string>& arguments) = 0;
  virtual std::string getApplicationDir(const std::vector<std::string>& arguments) = 0;
  virtual bool is64Compatible() = 0;
  // |base| + "/runtime/jre-x64" (or "x32").
  virtual File getJavaDir(bool x64, const std::string& base) = 0;
  // The first runtime folder the file system lists; empty when there is none.
  virtual std::string getLatestJava(bool x64, const std::string& ignored) = 0;
  // Returns once the user has seen |text|.
  virtual void showMessageBox(std::string text, Settings& settings) = 0;
  virtual void clearTmpFiles(Settings& settings) = 0;
  // A failure is ignored: relative paths then stay relative to the old folder.
  virtual void setRunDir(const std::string& path) = 0;
  virtual void clearOldJREs(const std::string& keep, Settings& settings) = 0;
  virtual std::string getOSFriendlyName() = 0;
  virtual void printProxyInformation() = 0;
  // Each true when the whole archive was unpacked; the outcome is also logged.
  virtual bool unpackLZMA(const std::string& in, const std::string& out) = 0;
  virtual bool unpackZip(const std::string& zip, const std::string& folder) = 0;
  // Puts a downloaded application archive in place of the installation.
  virtual bool unpackUpdater(const File& archive, Settings& settings, Window& window) = 0;
  virtual std::string getJavaExecutablePath() = 0;
  virtual bool shouldUseJar(const Settings& settings) = 0;
  virtual bool isWindows() = 0;
  virtual bool isOSX() = 0;
  virtual void setRolloutPercent(int percent) = 0;
};

#endif  // STARTPAD_PLATFORM_PLATFORM_H_
