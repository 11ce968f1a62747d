// The extensions registered in this process, run in every new context in registration order.
#ifndef CEF_SRC_RENDERER_SCRIPT_EXTENSIONS_H_
#define CEF_SRC_RENDERER_SCRIPT_EXTENSIONS_H_

#include "include/cef_v8.h"
#include "src/renderer/v8_context_core.h"

namespace cefengine {

class ScriptExtensions {
 public:
  // False for an empty or already registered name and for code that does not parse.
  static bool Register(const CefString& name, const CefString& code,
                       CefRefPtr<CefV8Handler> handler);
  // Runs every registered extension in |core|; a failing one is logged and the rest still run.
  static void RunIn(CefRefPtr<V8ContextCore> core);
  // Tests only: forgets every registration.
  static void ResetForTesting();
};

}  // namespace cefengine

#endif  // CEF_SRC_RENDERER_SCRIPT_EXTENSIONS_H_
