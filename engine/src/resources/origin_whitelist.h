// Cross-origin whitelist entries and their matching, the same in the browser process (which
// owns the list) and in renderers (which check against their copy).
#ifndef CEF_SRC_RESOURCES_ORIGIN_WHITELIST_H_
#define CEF_SRC_RESOURCES_ORIGIN_WHITELIST_H_

#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "include/cef_values.h"

namespace cefengine {

struct OriginWhitelistEntry {
  std::string source_origin;  // lower case, no trailing '/'
  std::string target_protocol;
  std::string target_domain;
  bool allow_target_subdomains = false;

  bool operator==(const OriginWhitelistEntry& other) const;
};

class OriginWhitelist {
 public:
  // False when the entry is malformed.
  bool Add(const OriginWhitelistEntry& entry);
  bool Remove(const OriginWhitelistEntry& entry);
  void Clear();
  void Replace(std::vector<OriginWhitelistEntry> entries);
  std::vector<OriginWhitelistEntry> Entries() const;

  // Same origin always passes; otherwise an entry must match.
  bool IsAllowed(const std::string& source_origin, const std::string& target_url) const;

  static CefRefPtr<CefListValue> ToListValue(const std::vector<OriginWhitelistEntry>& entries);
  static std::vector<OriginWhitelistEntry> FromListValue(CefRefPtr<CefListValue> list);

 private:
  mutable std::mutex lock_;
  std::vector<OriginWhitelistEntry> entries_;
};

// The browser process's list, behind CefAddCrossOriginWhitelistEntry and its siblings.
OriginWhitelist& BrowserOriginWhitelist();

// Told after every change of the browser process's list (to pass it on to renderers).
void SetOriginWhitelistObserver(std::function<void()> observer);

}  // namespace cefengine

#endif  // CEF_SRC_RESOURCES_ORIGIN_WHITELIST_H_
