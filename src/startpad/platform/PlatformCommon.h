#ifndef STARTPAD_PLATFORM_PLATFORMCOMMON_H_
#define STARTPAD_PLATFORM_PLATFORMCOMMON_H_

#include <memory>
#include <vector>
#include <string>

#include "startpad/platform/Platform.h"

class LogFile;

// What every platform does the same way; it logs to the log file it is given.
class PlatformCommon : public Platform, public std::enable_shared_from_this<Platform> {
 public:
  explicit PlatformCommon(LogFile& logFile);
  ~PlatformCommon() override;

  File getJavaDir(bool x64, const std::string& base) override;
  std::string getLatestJava(bool x64, const std::string& ignored) override;
  // Removes the runtime folder's leftovers of interrupted installations.
  void clearTmpFiles(Settings& settings) override;
  // Removes every runtime folder but |keep|, with a log line for each.
  void clearOldJREs(const std::string& keep, Settings& settings) override;
  void printProxyInformation() override;
  bool unpackLZMA(const std::string& in, const std::string& out) override;
  bool unpackZip(const std::string& zip, const std::string& folder) override;
  // Nothing to do where a separate updater program replaces the files.
  bool unpackUpdater(const File& archive, Settings& settings, Window& window) override;

 protected:
  LogFile& logFile;

 private:
  std::vector<File> runtimeEntries(bool x64, FileSearchType type, const std::string& pattern);
};

#endif  // STARTPAD_PLATFORM_PLATFORMCOMMON_H_
