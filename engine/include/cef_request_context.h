// Request contexts: the settings and state that a set of requests and
// browsers share.

#ifndef CEF_INCLUDE_CEF_REQUEST_CONTEXT_H_
#define CEF_INCLUDE_CEF_REQUEST_CONTEXT_H_

#include "include/cef_base.h"

// Settings of a new request context. An empty cache path keeps everything in
// memory.
struct CefRequestContextSettings {
  CefString cache_path;
  bool persist_session_cookies = false;
  CefString accept_language_list;
};

// Receives the events of one request context.
class CefRequestContextHandler : public virtual CefBase {};

// Methods may be called on any thread.
class CefRequestContext : public virtual CefBase {
 public:
  // The context used when none is given. Always the same object.
  static CefRefPtr<CefRequestContext> GetGlobalContext();

  // A new context that shares nothing with others. |handler| may be null.
  static CefRefPtr<CefRequestContext> CreateContext(
      const CefRequestContextSettings& settings,
      CefRefPtr<CefRequestContextHandler> handler);

  // A new context that shares the storage of |other| (cookies, cache) but is not the same
  // context: windows that must be told apart while seeing the same data use it.
  static CefRefPtr<CefRequestContext> CreateContext(
      CefRefPtr<CefRequestContext> other,
      CefRefPtr<CefRequestContextHandler> handler);

  // True when |other| is this context, or both are the global context.
  virtual bool IsSame(CefRefPtr<CefRequestContext> other) = 0;
  // True when |other| is this context or shares its storage.
  virtual bool IsSharingWith(CefRefPtr<CefRequestContext> other) = 0;
  virtual bool IsGlobal() = 0;

  virtual CefRefPtr<CefRequestContextHandler> GetHandler() = 0;
  virtual CefString GetCachePath() = 0;
};

#endif  // CEF_INCLUDE_CEF_REQUEST_CONTEXT_H_
