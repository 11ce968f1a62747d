// A handle to a script context; any number of handles share one core.
#ifndef CEF_SRC_RENDERER_V8_CONTEXT_IMPL_H_
#define CEF_SRC_RENDERER_V8_CONTEXT_IMPL_H_

#include "include/cef_v8.h"
#include "src/renderer/v8_context_core.h"

namespace cefengine {

// The core is fixed at construction and used without a null check, so callers must pass a real
// one. After the context is released, GetBrowser, GetFrame and IsSame still answer and Exit can
// still pop, while GetGlobal, Enter and Eval refuse.
class V8ContextImpl : public CefV8Context {
 public:
  explicit V8ContextImpl(CefRefPtr<V8ContextCore> core) : core_(core) {}

  CefRefPtr<V8ContextCore> core() const { return core_; }

  bool IsValid() override;
  CefRefPtr<CefBrowser> GetBrowser() override;
  CefRefPtr<CefFrame> GetFrame() override;
  CefRefPtr<CefV8Value> GetGlobal() override;
  bool Enter() override;
  bool Exit() override;
  bool IsSame(CefRefPtr<CefV8Context> that) override;
  bool Eval(const CefString& code, CefRefPtr<CefV8Value>& retval,
            CefRefPtr<CefV8Exception>& exception) override;

 private:
  CefRefPtr<V8ContextCore> core_;

  IMPLEMENT_REFCOUNTING(V8ContextImpl);
};

}  // namespace cefengine

#endif  // CEF_SRC_RENDERER_V8_CONTEXT_IMPL_H_
