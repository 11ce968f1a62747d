/*
 * Turns the script engine's stack text into frame objects. GetCurrent gets the text by evaluating
 * a new Error in the current context, FromStackText cuts it at newlines, and ParseFrame takes each
 * line apart. The frames hold copies, so a finished trace needs no context.
 */
#include "src/renderer/v8_stack_trace_impl.h"

#include <JavaScriptCore/JavaScript.h>

#include <limits>

#include "src/renderer/script_string.h"
#include "src/renderer/v8_context_stack.h"
#include "src/renderer/v8_stack_frame_impl.h"

namespace cefengine {

namespace {

// Accepts only decimal digits and leaves |number| untouched on failure. The range test follows
// each digit, so |value| cannot overflow however long the text is: 2147483647 passes and
// 2147483648 fails.
bool ParseLineNumber(const std::u16string& digits, int& number) {
  if (digits.empty()) return false;
  long long value = 0;
  for (char16_t c : digits) {
    if (c < u'0' || c > u'9') return false;
    value = value * 10 + (c - u'0');
    if (value > std::numeric_limits<int>::max()) return false;
  }
  number = static_cast<int>(value);
  return true;
}

// Splits "name@url:line:column"; the url itself may hold colons.
CefRefPtr<CefV8StackFrame> ParseFrame(const std::u16string& line) {
  std::u16string function_name;
  std::u16string location = line;
  size_t at = line.find(u'@');
  // Without an @ the whole line is the location and the function name stays empty.
  if (at != std::u16string::npos) {
    function_name = line.substr(0, at);
    location = line.substr(at + 1);
  }
  int numbers[2] = {0, 0};
  // Numbers come off the right end, so colons in the location survive: f@x:y:10:5 gives 5, then
  // 10, and leaves x:y.
  for (int& number : numbers) {
    size_t colon = location.rfind(u':');
    if (colon == std::u16string::npos) break;
    // Any page can throw an object whose "stack" text says anything: a number past int's range
    // is not a line or column and stays part of the location.
    if (!ParseLineNumber(location.substr(colon + 1), number)) break;
    location.resize(colon);
  }
  // The first number taken off the end is the column.
  return new V8StackFrameImpl(function_name, location, numbers[1], numbers[0]);
}

}  // namespace

CefRefPtr<V8StackTraceImpl> V8StackTraceImpl::FromStackText(const std::u16string& text,
                                                            int frame_limit) {
  CefRefPtr<V8StackTraceImpl> trace = new V8StackTraceImpl();
  size_t start = 0;
  while (start < text.size() && static_cast<int>(trace->frames_.size()) < frame_limit) {
    size_t end = text.find(u'\n', start);
    if (end == std::u16string::npos) end = text.size();
    // Empty lines make no frame and do not count towards the limit.
    if (end > start) trace->frames_.push_back(ParseFrame(text.substr(start, end - start)));
    start = end + 1;
  }
  return trace;
}

CefRefPtr<CefV8StackFrame> V8StackTraceImpl::GetFrame(int index) {
  if (index < 0 || index >= GetFrameCount()) return nullptr;
  return frames_[index];
}

}  // namespace cefengine

CefRefPtr<CefV8StackTrace> CefV8StackTrace::GetCurrent(int frame_limit) {
  CefRefPtr<cefengine::V8ContextCore> core = cefengine::V8ContextStack::Current();
  if (!core || frame_limit <= 0) return nullptr;
  cefengine::ScriptString code("new Error().stack");
  JSValueRef stack =
      JSEvaluateScript(core->context(), code.get(), nullptr, nullptr, 1, nullptr);
  // No exception slot is passed above, so a throw shows up only as a null result. A page can also
  // replace Error, which may leave a stack that is not a string.
  if (!stack || !JSValueIsString(core->context(), stack)) return nullptr;
  return cefengine::V8StackTraceImpl::FromStackText(
      cefengine::ScriptValueToUTF16(core->context(), stack), frame_limit);
}
