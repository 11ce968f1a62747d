#ifndef SHARED_UI_LOCALVERSIONPROVIDER_H_
#define SHARED_UI_LOCALVERSIONPROVIDER_H_

#include <string>

#include <boost/filesystem/path.hpp>

#include "include/cef_base.h"
#include "include/cef_values.h"
#include "include/wrapper/cef_resource_manager.h"

// Answers "installed/" under its prefix with the versions installed in the versions folder,
// as one JSON object: each folder name with its parsed version file and that file's text
// under "__raw__". Every request scans the folder afresh, on the FILE thread.
class LocalVersionProvider : public virtual CefResourceManager::Provider,
                             public virtual CefBase {
 public:
  LocalVersionProvider(std::string urlPrefix, boost::filesystem::path versionsDirectory);

  // IO thread.
  bool OnRequest(scoped_refptr<CefResourceManager::Request> request) override;
  // FILE thread.
  CefRefPtr<CefDictionaryValue> GetVersionList() const;

  // The scan itself, which needs nothing of a provider. FILE thread.
  static CefRefPtr<CefDictionaryValue> ListVersions(
      const boost::filesystem::path& versionsDirectory);

 private:
  const std::string urlPrefix;
  const boost::filesystem::path versionsDirectory;

  IMPLEMENT_REFCOUNTING(LocalVersionProvider);
};

#endif  // SHARED_UI_LOCALVERSIONPROVIDER_H_
