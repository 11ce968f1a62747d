// A call stack read from a script engine stack text ("function@url:line:column" per line).
#ifndef CEF_SRC_RENDERER_V8_STACK_TRACE_IMPL_H_
#define CEF_SRC_RENDERER_V8_STACK_TRACE_IMPL_H_

#include <vector>

#include "include/cef_v8.h"

namespace cefengine {

class V8StackTraceImpl : public CefV8StackTrace {
 public:
  static CefRefPtr<V8StackTraceImpl> FromStackText(const std::u16string& text, int frame_limit);

  bool IsValid() override { return true; }
  int GetFrameCount() override { return static_cast<int>(frames_.size()); }
  CefRefPtr<CefV8StackFrame> GetFrame(int index) override;

 private:
  V8StackTraceImpl() = default;

  std::vector<CefRefPtr<CefV8StackFrame>> frames_;

  IMPLEMENT_REFCOUNTING(V8StackTraceImpl);
};

}  // namespace cefengine

#endif  // CEF_SRC_RENDERER_V8_STACK_TRACE_IMPL_H_
