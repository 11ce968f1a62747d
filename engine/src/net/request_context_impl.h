// The engine's CefRequestContext. All contexts share the one network stack;
// a context only carries its settings and handler.

#ifndef CEF_ENGINE_SRC_NET_REQUEST_CONTEXT_IMPL_H_
#define CEF_ENGINE_SRC_NET_REQUEST_CONTEXT_IMPL_H_

#include <memory>

#include "include/cef_request_context.h"

namespace cefengine {

class RequestContextImpl : public CefRequestContext {
 public:
  // The storage is an identity only: every context uses the one network stack, but contexts
  // made to share storage must say so.
  using Storage = std::shared_ptr<const int>;

  RequestContextImpl(bool global,
                     const CefRequestContextSettings& settings,
                     CefRefPtr<CefRequestContextHandler> handler,
                     Storage storage = std::make_shared<const int>(0));

  bool IsSame(CefRefPtr<CefRequestContext> other) override;
  bool IsSharingWith(CefRefPtr<CefRequestContext> other) override;
  bool IsGlobal() override;
  CefRefPtr<CefRequestContextHandler> GetHandler() override;
  CefString GetCachePath() override;

  const CefRequestContextSettings& settings() const { return settings_; }
  const Storage& storage() const { return storage_; }

 private:
  const bool global_;
  const CefRequestContextSettings settings_;
  CefRefPtr<CefRequestContextHandler> handler_;
  const Storage storage_;

  IMPLEMENT_REFCOUNTING(RequestContextImpl);
};

}  // namespace cefengine

#endif  // CEF_ENGINE_SRC_NET_REQUEST_CONTEXT_IMPL_H_
