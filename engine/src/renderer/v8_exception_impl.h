// A script exception, read once from the thrown value.
#ifndef CEF_SRC_RENDERER_V8_EXCEPTION_IMPL_H_
#define CEF_SRC_RENDERER_V8_EXCEPTION_IMPL_H_

#include <JavaScriptCore/JavaScript.h>

#include "include/cef_v8.h"

namespace cefengine {

class V8ExceptionImpl : public CefV8Exception {
 public:
  // |exception| is the thrown value.
  static CefRefPtr<V8ExceptionImpl> FromThrown(JSContextRef ctx, JSValueRef exception);

  CefString GetMessage() override { return message_; }
  CefString GetSourceLine() override { return CefString(); }
  CefString GetScriptResourceName() override { return resource_name_; }
  int GetLineNumber() override { return line_; }
  int GetStartPosition() override { return 0; }
  int GetEndPosition() override { return 0; }
  int GetStartColumn() override { return column_; }
  int GetEndColumn() override { return column_; }

  // The thrown value's own text (String(value)), without the "Uncaught " prefix.
  const CefString& text() const { return text_; }
  const CefString& stack() const { return stack_; }

 private:
  V8ExceptionImpl() = default;

  CefString message_;
  CefString text_;
  CefString resource_name_;
  CefString stack_;
  int line_ = 0;
  int column_ = 0;

  IMPLEMENT_REFCOUNTING(V8ExceptionImpl);
};

}  // namespace cefengine

#endif  // CEF_SRC_RENDERER_V8_EXCEPTION_IMPL_H_
