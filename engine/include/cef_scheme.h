// Custom URL schemes: registration in every process and handler factories in the browser.
#ifndef CEF_INCLUDE_CEF_SCHEME_H_
#define CEF_INCLUDE_CEF_SCHEME_H_

#include "include/cef_base.h"
#include "include/cef_browser.h"
#include "include/cef_frame.h"
#include "include/cef_request.h"
#include "include/cef_resource_handler.h"

// Handed to CefApp::OnRegisterCustomSchemes, in every process, before anything else runs.
class CefSchemeRegistrar : public virtual CefBase {
 public:
  // False when the scheme is already registered or is one of the built-in schemes.
  virtual bool AddCustomScheme(const CefString& scheme_name, bool is_standard, bool is_local,
                               bool is_display_isolated) = 0;
};

// Makes the handler of each request of a scheme. Called on the IO thread; |browser| and
// |frame| are null for requests that no browser made (CefURLRequest).
class CefSchemeHandlerFactory : public virtual CefBase {
 public:
  virtual CefRefPtr<CefResourceHandler> Create(CefRefPtr<CefBrowser> browser,
                                               CefRefPtr<CefFrame> frame,
                                               const CefString& scheme_name,
                                               CefRefPtr<CefRequest> request) = 0;
};

// An empty |domain_name| matches every host of the scheme; a factory for an exact host wins
// over the one for every host. A null |factory| removes the registration. Any thread.
bool CefRegisterSchemeHandlerFactory(const CefString& scheme_name, const CefString& domain_name,
                                     CefRefPtr<CefSchemeHandlerFactory> factory);
bool CefClearSchemeHandlerFactories();

#endif  // CEF_INCLUDE_CEF_SCHEME_H_
