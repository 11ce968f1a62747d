#ifndef SHARED_UI_JAVASCRIPTCALLBACK_H_
#define SHARED_UI_JAVASCRIPTCALLBACK_H_

#include <functional>

#include "include/cef_v8.h"
#include "include/cef_values.h"

// A page function kept with the script context it was handed over in, so that it can be
// called there later and dropped with that context. Only a function is kept: any other value
// leaves the callback unset, and an unset callback is skipped when called.
class JavascriptCallback {
 public:
  // Builds the arguments of a call inside the entered context.
  using ArgumentMaker = std::function<CefV8ValueList()>;

  JavascriptCallback() = default;
  JavascriptCallback(CefRefPtr<CefV8Context> context, CefRefPtr<CefV8Value> function);

  bool IsSet() const { return function_ != nullptr; }
  bool BelongsTo(CefRefPtr<CefV8Context> context) const;
  void Clear();

  // Render thread. Calls the function inside its context; what it returns or throws stays
  // inside the call.
  void Call(const ArgumentMaker& arguments) const;
  // The elements of |arguments| converted for the page, one argument each; a null list gives
  // no arguments.
  void CallWithList(CefRefPtr<CefListValue> arguments) const;

 private:
  CefRefPtr<CefV8Context> context_;
  CefRefPtr<CefV8Value> function_;
};

#endif  // SHARED_UI_JAVASCRIPTCALLBACK_H_
