// The contexts entered on the render thread, innermost last. A context is on the stack while
// the embedder has entered it or while one of its scripts or native functions runs.
#ifndef CEF_SRC_RENDERER_V8_CONTEXT_STACK_H_
#define CEF_SRC_RENDERER_V8_CONTEXT_STACK_H_

#include "src/renderer/v8_context_core.h"

namespace cefengine {

class V8ContextStack {
 public:
  static void Push(CefRefPtr<V8ContextCore> core);
  // False when |core| is not the innermost context.
  static bool Pop(V8ContextCore* core);
  static CefRefPtr<V8ContextCore> Current();
  static CefRefPtr<V8ContextCore> Outermost();
};

// Keeps |core| current for a scope.
class ScopedCurrentContext {
 public:
  explicit ScopedCurrentContext(CefRefPtr<V8ContextCore> core);
  ScopedCurrentContext(const ScopedCurrentContext&) = delete;
  ScopedCurrentContext& operator=(const ScopedCurrentContext&) = delete;
  ~ScopedCurrentContext();

 private:
  CefRefPtr<V8ContextCore> core_;
};

}  // namespace cefengine

#endif  // CEF_SRC_RENDERER_V8_CONTEXT_STACK_H_
