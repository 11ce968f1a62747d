/*
 * Keeps a page function together with its V8 context and calls it inside that context, converting
 * browser values on the way when given a list.
 */
#include "shared/ui/JavascriptCallback.h"

#include "shared/ui/SystemUtils.h"

JavascriptCallback::JavascriptCallback(CefRefPtr<CefV8Context> context,
                                       CefRefPtr<CefV8Value> function)
    : context_(context) {
  // A value that is no function leaves the context set but the callback unset, so IsSet looks at
  // the function alone.
  if (context && function && function->IsFunction()) function_ = function;
}

bool JavascriptCallback::BelongsTo(CefRefPtr<CefV8Context> context) const {
  return context_ && context && context->IsSame(context_);
}

void JavascriptCallback::Clear() {
  function_ = nullptr;
  context_ = nullptr;
}

void JavascriptCallback::Call(const ArgumentMaker& arguments) const {
  if (!IsSet()) return;
  // Held here: the call may release the page's context and with it the owner of this object.
  CefRefPtr<CefV8Context> context = context_;
  CefRefPtr<CefV8Value> function = function_;
  if (!context->Enter()) return;
  // The arguments are made only after Enter, because creating script arrays and objects needs an
  // entered context.
  function->ExecuteFunction(nullptr, arguments ? arguments() : CefV8ValueList());
  context->Exit();
}

void JavascriptCallback::CallWithList(CefRefPtr<CefListValue> arguments) const {
  Call([arguments] {
    CefV8ValueList converted;
    const size_t size = arguments ? arguments->GetSize() : 0;
    for (size_t i = 0; i < size; ++i) {
      converted.push_back(ConvertValueToV8Value(arguments->GetValue(i)));
    }
    return converted;
  });
}
