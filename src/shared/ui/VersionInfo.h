#ifndef SHARED_UI_VERSIONINFO_H_
#define SHARED_UI_VERSIONINFO_H_

#include <string>

#include <boost/optional.hpp>

#include "include/cef_values.h"

// A build's version as the pages see it: the launcher's own, fixed at build time, and the
// startpad's, once the startpad has reported it.
class VersionInfo {
 public:
  VersionInfo(std::string name, std::string commit, std::string time);

  // {"name", "commit", "time"}, all strings.
  CefRefPtr<CefDictionaryValue> Serialize() const;

  static const VersionInfo& GetLauncher();
  // A copy, so a reader never holds a reference into the stored record.
  static boost::optional<VersionInfo> GetBootstrap();
  // Called on the main thread before the engine starts; replaces an earlier record.
  static void SetBootstrap(VersionInfo info);

  std::string name;
  std::string commit;
  std::string time;
};

#endif  // SHARED_UI_VERSIONINFO_H_
