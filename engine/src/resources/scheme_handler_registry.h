// The scheme handler factories registered in the browser process.
#ifndef CEF_SRC_RESOURCES_SCHEME_HANDLER_REGISTRY_H_
#define CEF_SRC_RESOURCES_SCHEME_HANDLER_REGISTRY_H_

#include <string>

#include "include/cef_scheme.h"

namespace cefengine {

// The factory for |url|: the one of its exact host first, then the one for every host of
// its scheme. Null when there is none. Any thread.
CefRefPtr<CefSchemeHandlerFactory> FindSchemeHandlerFactory(const std::string& url);

// Asks the factory for |url|; null when there is none or it gives none. IO thread.
CefRefPtr<CefResourceHandler> CreateSchemeHandler(CefRefPtr<CefBrowser> browser,
                                                  CefRefPtr<CefFrame> frame,
                                                  CefRefPtr<CefRequest> request);

}  // namespace cefengine

#endif  // CEF_SRC_RESOURCES_SCHEME_HANDLER_REGISTRY_H_
