// The "stack" text of a thrown value, which any page can set to anything.
#include <cstddef>
#include <cstdint>
#include <string>

#include "include/internal/cef_string.h"
#include "src/renderer/v8_stack_trace_impl.h"

// Converts the input to UTF-16, parses it as stack text and reads every resulting frame back,
// trapping on a negative position.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  CefString converted(text);
  std::u16string units = converted.ToString16();
  CefRefPtr<cefengine::V8StackTraceImpl> trace =
      cefengine::V8StackTraceImpl::FromStackText(units, 10);
  for (int i = 0; i < trace->GetFrameCount(); ++i) {
    CefRefPtr<CefV8StackFrame> frame = trace->GetFrame(i);
    frame->GetScriptName();
    frame->GetFunctionName();
    // Zero passes for both numbers, so a frame may report 0 but not -1.
    if (frame->GetLineNumber() < 0 || frame->GetColumn() < 0) __builtin_trap();
  }
  return 0;
}
