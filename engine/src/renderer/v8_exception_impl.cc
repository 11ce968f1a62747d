/*
 * Copies a thrown script value into strings and numbers once, so the exception can be read later
 * without calling the script engine. Text comes from any thrown value, position and stack only
 * from an object.
 */
#include "src/renderer/v8_exception_impl.h"

#include "src/renderer/script_string.h"

namespace cefengine {

namespace {

// Gives 0 for a property that is not a number, since a script may throw an object with any
// contents.
int IntProperty(JSContextRef ctx, JSObjectRef object, const char* name) {
  JSValueRef value = GetScriptProperty(ctx, object, name);
  if (!JSValueIsNumber(ctx, value)) return 0;
  return static_cast<int>(JSValueToNumber(ctx, value, nullptr));
}

}  // namespace

CefRefPtr<V8ExceptionImpl> V8ExceptionImpl::FromThrown(JSContextRef ctx, JSValueRef exception) {
  CefRefPtr<V8ExceptionImpl> result = new V8ExceptionImpl();
  result->text_ = ScriptValueToUTF16(ctx, exception);
  result->message_ = u"Uncaught " + result->text_.str();
  // A thrown primitive skips this part: throw "x" gives the message "Uncaught x" with line and
  // column 0.
  if (exception && JSValueIsObject(ctx, exception)) {
    JSObjectRef object = JSValueToObject(ctx, exception, nullptr);
    result->line_ = IntProperty(ctx, object, "line");
    result->column_ = IntProperty(ctx, object, "column");
    JSValueRef source = GetScriptProperty(ctx, object, "sourceURL");
    if (JSValueIsString(ctx, source)) result->resource_name_ = ScriptValueToUTF16(ctx, source);
    JSValueRef stack = GetScriptProperty(ctx, object, "stack");
    if (JSValueIsString(ctx, stack)) result->stack_ = ScriptValueToUTF16(ctx, stack);
  }
  return result;
}

}  // namespace cefengine
