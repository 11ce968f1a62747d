#ifndef SHARED_UI_UIPROVIDER_H_
#define SHARED_UI_UIPROVIDER_H_

#include <string>

#include <boost/filesystem/path.hpp>
#include <boost/optional.hpp>

#include "include/wrapper/cef_resource_manager.h"
#include "shared/game/LaunchError.h"

// The provider of the launcher's packaged pages, which can also copy single pages to files.
class UIProvider : public CefResourceManager::Provider {
 public:
  // A new provider of the pages under |url|; the resource manager that it is added to owns it.
  static UIProvider* Create(std::string url);

  bool OnRequest(scoped_refptr<CefResourceManager::Request> request) override = 0;
  ~UIProvider() override = default;
  // Copies the packaged entry |name| to |destination|; empty on success. Any thread.
  virtual boost::optional<LaunchError> DownloadFile(std::string name,
                                                    boost::filesystem::path destination) = 0;
};

#endif  // SHARED_UI_UIPROVIDER_H_
