/*
 * Implements request contexts as small objects holding settings, a handler and a storage token.
 * The factories at the end create the global context, independent ones, and ones that take over
 * another's token, which IsSharingWith then compares.
 */
#include "src/net/request_context_impl.h"

namespace cefengine {

RequestContextImpl::RequestContextImpl(bool global,
                                       const CefRequestContextSettings& settings,
                                       CefRefPtr<CefRequestContextHandler> handler,
                                       Storage storage)
    : global_(global), settings_(settings), handler_(handler), storage_(std::move(storage)) {}

bool RequestContextImpl::IsSame(CefRefPtr<CefRequestContext> other) {
  if (!other)
    return false;
  return other.get() == this || (global_ && other->IsGlobal());
}

bool RequestContextImpl::IsSharingWith(CefRefPtr<CefRequestContext> other) {
  if (IsSame(other))
    return true;
  auto* impl = dynamic_cast<RequestContextImpl*>(other.get());
  // Compares the pointers, not the integers, which are equal by default. A null other ends up
  // false here.
  return impl && impl->storage_ == storage_;
}

bool RequestContextImpl::IsGlobal() {
  return global_;
}

CefRefPtr<CefRequestContextHandler> RequestContextImpl::GetHandler() {
  return handler_;
}

CefString RequestContextImpl::GetCachePath() {
  return settings_.cache_path;
}

}  // namespace cefengine

CefRefPtr<CefRequestContext> CefRequestContext::GetGlobalContext() {
  // Never destroyed: requests may still refer to it while the process exits.
  static CefRequestContext* global = [] {
    auto* context = new cefengine::RequestContextImpl(true, CefRequestContextSettings(), nullptr);
    // This reference is never released, so the count can't reach zero when callers drop theirs.
    context->AddRef();
    return context;
  }();
  return global;
}

CefRefPtr<CefRequestContext> CefRequestContext::CreateContext(
    const CefRequestContextSettings& settings,
    CefRefPtr<CefRequestContextHandler> handler) {
  // The default storage argument makes a fresh token, so the new context shares with no existing
  // one.
  return new cefengine::RequestContextImpl(false, settings, handler);
}

CefRefPtr<CefRequestContext> CefRequestContext::CreateContext(
    CefRefPtr<CefRequestContext> other,
    CefRefPtr<CefRequestContextHandler> handler) {
  // A null other also yields null here and makes the call return null.
  auto* impl = dynamic_cast<cefengine::RequestContextImpl*>(other.get());
  if (!impl)
    return nullptr;
  // Settings and storage come from the other context, but the handler is the caller's own.
  return new cefengine::RequestContextImpl(false, impl->settings(), handler, impl->storage());
}
