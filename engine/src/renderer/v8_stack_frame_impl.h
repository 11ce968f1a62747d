// One frame of a script call stack.
#ifndef CEF_SRC_RENDERER_V8_STACK_FRAME_IMPL_H_
#define CEF_SRC_RENDERER_V8_STACK_FRAME_IMPL_H_

#include "include/cef_v8.h"

namespace cefengine {

// A fixed record of one parsed stack line. It holds no script values, so it stays readable after
// its context is released. Line and column are 0 when the text gave none.
class V8StackFrameImpl : public CefV8StackFrame {
 public:
  V8StackFrameImpl(const CefString& function_name, const CefString& script_name, int line,
                   int column)
      : function_name_(function_name), script_name_(script_name), line_(line), column_(column) {}

  bool IsValid() override { return true; }
  CefString GetScriptName() override { return script_name_; }
  // There is a single stored location, so both script name getters return it.
  CefString GetScriptNameOrSourceURL() override { return script_name_; }
  CefString GetFunctionName() override { return function_name_; }
  int GetLineNumber() override { return line_; }
  int GetColumn() override { return column_; }
  // The constructor takes no mark of eval or constructor calls, so these two answers are constant.
  bool IsEval() override { return false; }
  bool IsConstructor() override { return false; }

 private:
  CefString function_name_;
  CefString script_name_;
  int line_;
  int column_;

  IMPLEMENT_REFCOUNTING(V8StackFrameImpl);
};

}  // namespace cefengine

#endif  // CEF_SRC_RENDERER_V8_STACK_FRAME_IMPL_H_
