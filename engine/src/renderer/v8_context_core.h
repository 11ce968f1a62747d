// The state of one script context, shared by the context's handles and by every value made in
// it. The global context stays alive until the last holder goes, so values and contexts kept
// by the embedder stay safe to release after the context itself was released.
#ifndef CEF_SRC_RENDERER_V8_CONTEXT_CORE_H_
#define CEF_SRC_RENDERER_V8_CONTEXT_CORE_H_

#include <JavaScriptCore/JavaScript.h>

#include <functional>

#include "include/cef_base.h"
#include "include/cef_browser.h"
#include "include/cef_frame.h"

namespace cefengine {

class V8ContextCore : public CefBase {
 public:
  // A fresh global context in the process's one context group (render thread).
  static CefRefPtr<V8ContextCore> Create(CefRefPtr<CefBrowser> browser,
                                         CefRefPtr<CefFrame> frame);
  // The core of the global context that |ctx| belongs to; null when it has none or it was
  // released.
  static CefRefPtr<V8ContextCore> FromScriptContext(JSContextRef ctx);
  static JSContextGroupRef Group();

  JSGlobalContextRef context() const { return context_; }
  JSObjectRef global() const;
  CefRefPtr<CefBrowser> browser() const { return browser_; }
  CefRefPtr<CefFrame> frame() const { return frame_; }
  bool released() const { return released_; }
  // After this the context runs nothing more; its handles report invalid.
  void MarkReleased();

  // Own enumerable keys as the context's original Object.keys lists them.
  JSValueRef ObjectKeys(JSObjectRef object, JSValueRef* exception) const;
  // Defines an own data property with the engine's attribute bits (read-only 1, don't-enum 2,
  // don't-delete 4), as the context's original Reflect.defineProperty does; false when refused.
  bool DefineOwnProperty(JSObjectRef object, JSValueRef key, JSValueRef value, int attributes,
                         JSValueRef* exception) const;
  // Calls |function| with an undefined receiver (strict code sees undefined, sloppy code the
  // global object), through the context's original Reflect.apply.
  JSValueRef CallWithoutReceiver(JSObjectRef function, size_t count, const JSValueRef arguments[],
                                 JSValueRef* exception) const;
  JSValueRef FunctionPrototype() const { return function_prototype_; }

 private:
  V8ContextCore(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame);
  ~V8ContextCore() override;

  JSGlobalContextRef context_ = nullptr;
  JSObjectRef object_keys_ = nullptr;
  JSObjectRef define_property_ = nullptr;
  JSObjectRef call_without_receiver_ = nullptr;
  JSValueRef function_prototype_ = nullptr;
  CefRefPtr<CefBrowser> browser_;
  CefRefPtr<CefFrame> frame_;
  bool released_ = false;

  IMPLEMENT_REFCOUNTING(V8ContextCore);
};

}  // namespace cefengine

#endif  // CEF_SRC_RENDERER_V8_CONTEXT_CORE_H_
