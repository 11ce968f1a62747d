/*
 * Handles the runtime folder under the current directory and logs which proxy settings are
 * present. Finding the latest Java, clearing temporary entries and clearing old runtimes all go
 * through runtimeEntries, so they search the same architecture's folder. That folder is relative,
 * so a change of working directory has to come before these calls.
 */
#include "startpad/platform/PlatformCommon.h"

#include <ostream>
#include <vector>

#include "startpad/configuration/Settings.h"
#include "startpad/files/FindFilesPatterns.h"
#include "startpad/files/LogFile.h"
#include "startpad/files/StringUtilities.h"
#include "startpad/platform/ProxyInformation.h"

namespace {

// Reduces a found path to its folder name, so "./runtime/jre-x64/1.8" becomes "1.8".
std::string LastPathPiece(const std::string& path) {
  const std::vector<std::string> pieces = StringUtilities::split(path, '/');
  return pieces.empty() ? "" : pieces.back();
}

}  // namespace

PlatformCommon::PlatformCommon(LogFile& logFile) : logFile(logFile) {}

PlatformCommon::~PlatformCommon() = default;

File PlatformCommon::getJavaDir(bool x64, const std::string& base) {
  return File(base + "/runtime/jre-" + (x64 ? "x64" : "x32"));
}

// Relies on the order in which findFiles fills the list: the first folder is the answer, and an
// empty string means none was found.
std::string PlatformCommon::getLatestJava(bool x64, const std::string&) {
  const std::vector<File> folders =
      runtimeEntries(x64, DIRECTORIES_ONLY, FindFilesPatterns::mAllFiles);
  if (folders.empty() || folders.front().path.empty())
    return "";
  return LastPathPiece(folders.front().path);
}

void PlatformCommon::clearTmpFiles(Settings& settings) {
  for (const File& folder :
       runtimeEntries(settings.x64, DIRECTORIES_ONLY, FindFilesPatterns::mFilesSuffixedWith_tmp))
    folder.remove();
  for (const File& file :
       runtimeEntries(settings.x64, FILES_ONLY, FindFilesPatterns::mFilesContainingTmp))
    file.remove();
}

// The comparison uses the bare folder name, so |keep| must be a name such as "1.8" and not a path.
// An empty |keep| matches no named folder, and then all of them go.
void PlatformCommon::clearOldJREs(const std::string& keep, Settings& settings) {
  for (const File& folder :
       runtimeEntries(settings.x64, DIRECTORIES_ONLY, FindFilesPatterns::mAllFiles)) {
    const std::string name = LastPathPiece(folder.path);
    if (name == keep)
      continue;
    logFile << name << " does not match " << keep << std::endl;
    folder.remove();
  }
}

void PlatformCommon::printProxyInformation() {
  const ProxyInformation& proxy = ProxyInformation::instance;
  if (!proxy.autoConfigUrl.empty())
    logFile << "Auto configured proxy is used" << std::endl;
  if (!proxy.manualProxy.empty())
    logFile << "Specified proxy is used" << std::endl;
  if (!proxy.bypassList.empty())
    logFile << "A Proxy bypass list is used " << std::endl;
}

std::vector<File> PlatformCommon::runtimeEntries(bool x64, FileSearchType type,
                                                 const std::string& pattern) {
  std::vector<File> found;
  const File folder = getJavaDir(x64, ".");
  File(folder).findFiles(type, pattern, false, found, folder.path);
  return found;
}
