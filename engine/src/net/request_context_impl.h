// The engine's CefRequestContext. All contexts share the one network stack;
// a context only carries its settings and handler.

#ifndef CEF_ENGINE_SRC_NET_REQUEST_CONTEXT_IMPL_H_
#define CEF_ENGINE_SRC_NET_REQUEST_CONTEXT_IMPL_H_

#include "include/cef_request_context.h"

namespace cefengine {

class RequestContextImpl : public CefRequestContext {
 public:
  RequestContextImpl(bool global,
                     const CefRequestContextSettings& settings,
                     CefRefPtr<CefRequestContextHandler> handler);

  bool IsSame(CefRefPtr<CefRequestContext> other) override;
  bool IsGlobal() override;
  CefRefPtr<CefRequestContextHandler> GetHandler() override;
  CefString GetCachePath() override;

  const CefRequestContextSettings& settings() const { return settings_; }

 private:
  const bool global_;
  const CefRequestContextSettings settings_;
  CefRefPtr<CefRequestContextHandler> handler_;

  IMPLEMENT_REFCOUNTING(RequestContextImpl);
};

}  // namespace cefengine

#endif  // CEF_ENGINE_SRC_NET_REQUEST_CONTEXT_IMPL_H_
