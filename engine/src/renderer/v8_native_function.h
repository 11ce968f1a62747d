// Script functions whose calls go to a CefV8Handler.
#ifndef CEF_SRC_RENDERER_V8_NATIVE_FUNCTION_H_
#define CEF_SRC_RENDERER_V8_NATIVE_FUNCTION_H_

#include <JavaScriptCore/JavaScript.h>

#include "include/cef_v8.h"
#include "src/renderer/v8_context_core.h"

namespace cefengine {

class V8NativeFunction {
 public:
  // How a call's arguments reach the handler.
  enum class Arguments {
    kAsPassed,
    // Called as f(receiver, argumentsObject): the handler gets that receiver and the
    // elements of the arguments object, read without any page-replaceable built-in.
    kForwarded,
  };

  // A function object of |core| named |name|; calls reach |handler| (null: undefined).
  static JSObjectRef Create(V8ContextCore* core, const CefString& name,
                            CefRefPtr<CefV8Handler> handler,
                            Arguments arguments = Arguments::kAsPassed);
  // The handler behind |object| when it is such a function, else null.
  static CefRefPtr<CefV8Handler> HandlerOf(JSContextRef ctx, JSObjectRef object);
};

}  // namespace cefengine

#endif  // CEF_SRC_RENDERER_V8_NATIVE_FUNCTION_H_
