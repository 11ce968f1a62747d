#ifndef SHARED_UI_KORVANSCHEMEHANDLERFACTORY_H_
#define SHARED_UI_KORVANSCHEMEHANDLERFACTORY_H_

#include "include/cef_scheme.h"

// Hands every "korvan" request to the client handler's resource manager; it has no logic of
// its own, so the providers answer every URL of the scheme.
class KorvanSchemeHandlerFactory : public virtual CefSchemeHandlerFactory {
 public:
  // IO thread. Null once the client handler is gone, so the request goes unanswered.
  CefRefPtr<CefResourceHandler> Create(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame,
                                       const CefString& scheme_name,
                                       CefRefPtr<CefRequest> request) override;

 private:
  IMPLEMENT_REFCOUNTING(KorvanSchemeHandlerFactory);
};

#endif  // SHARED_UI_KORVANSCHEMEHANDLERFACTORY_H_
