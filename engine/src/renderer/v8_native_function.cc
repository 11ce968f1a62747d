/*
 * Makes script function objects whose calls land in a CefV8Handler. Each object owns a
 * NativeFunctionData as its private data from Create until the collector finalizes it. A call
 * looks up that data and the context's core, makes the core current, wraps the receiver and
 * arguments, runs the handler and turns its answer into a script value or a script error. One
 * shared class ties the callbacks to the objects and lets HandlerOf recognise them.
 */
#include "src/renderer/v8_native_function.h"

#include <memory>
#include <vector>

#include "include/wrapper/cef_closure_task.h"

#include "src/renderer/script_string.h"
#include "src/renderer/v8_context_stack.h"
#include "src/renderer/v8_value_impl.h"

namespace cefengine {

namespace {

struct NativeFunctionData {
  CefString name;
  CefRefPtr<CefV8Handler> handler;
  V8NativeFunction::Arguments arguments;
};

CefV8ValueList ForwardedArguments(CefRefPtr<V8ContextCore> core, JSContextRef ctx,
                                  JSValueRef list) {
  CefV8ValueList values;
  // A missing or non-object list means no arguments, not an error.
  if (!list || !JSValueIsObject(ctx, list)) return values;
  JSObjectRef object = JSValueToObject(ctx, list, nullptr);
  double length = JSValueToNumber(ctx, GetScriptProperty(ctx, object, "length"), nullptr);
  // The length may be any number a script has set, so the cap bounds the work: 1000000 gives 65536
  // values. NaN fails the first comparison and gives none.
  for (unsigned i = 0; i < length && i < 65536; ++i) {
    values.push_back(V8ValueImpl::Wrap(core, JSObjectGetPropertyAtIndex(ctx, object, i, nullptr)));
  }
  return values;
}

JSValueRef CallHandler(JSContextRef ctx, JSObjectRef function, JSObjectRef receiver,
                       size_t argument_count, const JSValueRef arguments[],
                       JSValueRef* exception) {
  auto* data = static_cast<NativeFunctionData*>(JSObjectGetPrivate(function));
  CefRefPtr<V8ContextCore> core = V8ContextCore::FromScriptContext(ctx);
  // The core is null once the context is released, so a function that outlives its context yields
  // undefined without reaching the handler.
  if (!data || !data->handler || !core) return JSValueMakeUndefined(ctx);

  ScopedCurrentContext current(core);
  CefV8ValueList values;
  JSValueRef this_value = receiver ? JSValueRef(receiver) : JSValueMakeUndefined(ctx);
  if (data->arguments == V8NativeFunction::Arguments::kForwarded) {
    // Argument 0 stands in for the receiver and argument 1 holds the real arguments: f(o, [1, 2])
    // reaches the handler as object o with the values 1 and 2.
    this_value = argument_count > 0 ? arguments[0] : JSValueMakeUndefined(ctx);
    values = ForwardedArguments(core, ctx, argument_count > 1 ? arguments[1] : nullptr);
  } else {
    for (size_t i = 0; i < argument_count; ++i) {
      values.push_back(V8ValueImpl::Wrap(core, arguments[i]));
    }
  }
  CefRefPtr<CefV8Value> object = V8ValueImpl::Wrap(core, this_value);
  CefRefPtr<CefV8Value> retval;
  CefString exception_text;
  CefRefPtr<CefV8Handler> handler = data->handler;
  // When Execute returns false, both retval and exception_text are ignored.
  if (!handler->Execute(data->name, object, values, retval, exception_text)) {
    return JSValueMakeUndefined(ctx);
  }
  // The exception text is tested before retval, so a handler that sets both throws.
  if (!exception_text.empty()) {
    JSValueRef message = MakeScriptString(ctx, exception_text.str());
    *exception = JSObjectMakeError(ctx, 1, &message, nullptr);
    return JSValueMakeUndefined(ctx);
  }
  if (retval && retval->IsValid()) return V8ValueImpl::Unwrap(retval, ctx);
  return JSValueMakeUndefined(ctx);
}

// The collector runs finalizers where no script engine call is allowed, and dropping the
// last reference to a handler may release script values. So the handler goes later, in a
// task of its own; when no task can be posted it goes at once.
void FinalizeFunction(JSObjectRef function) {
  std::unique_ptr<NativeFunctionData> data(
      static_cast<NativeFunctionData*>(JSObjectGetPrivate(function)));
  if (!data) return;
  // A lambda holding a unique_ptr could not be copied, hence the shared_ptr around it. The reset
  // deletes the data inside the task even if another copy of the holder still exists.
  auto holder = std::make_shared<std::unique_ptr<NativeFunctionData>>(std::move(data));
  CefPostTask(TID_RENDERER, [holder] { holder->reset(); });
}

// Made on first use and kept for the life of the process. HandlerOf tests against this same class,
// so there must be just one.
JSClassRef NativeFunctionClass() {
  static JSClassRef klass = [] {
    JSClassDefinition definition = kJSClassDefinitionEmpty;
    definition.className = "Function";
    definition.callAsFunction = CallHandler;
    definition.finalize = FinalizeFunction;
    return JSClassCreate(&definition);
  }();
  return klass;
}

}  // namespace

JSObjectRef V8NativeFunction::Create(V8ContextCore* core, const CefString& name,
                                     CefRefPtr<CefV8Handler> handler, Arguments arguments) {
  JSContextRef ctx = core->context();
  // The function object takes ownership here, and FinalizeFunction takes it back.
  auto* data = new NativeFunctionData{name, handler, arguments};
  JSObjectRef function = JSObjectMake(ctx, NativeFunctionClass(), data);
  // The name goes first: Function.prototype's own read-only name would refuse it later.
  ScriptString key("name");
  JSObjectSetProperty(ctx, function, key.get(), MakeScriptString(ctx, name.str()),
                      kJSPropertyAttributeReadOnly | kJSPropertyAttributeDontEnum, nullptr);
  // call, apply and bind work on it as on any function.
  if (core->FunctionPrototype()) JSObjectSetPrototype(ctx, function, core->FunctionPrototype());
  return function;
}

CefRefPtr<CefV8Handler> V8NativeFunction::HandlerOf(JSContextRef ctx, JSObjectRef object) {
  // The class test must come before the cast, because another class's private data may be of a
  // different type.
  if (!JSValueIsObjectOfClass(ctx, object, NativeFunctionClass())) return nullptr;
  auto* data = static_cast<NativeFunctionData*>(JSObjectGetPrivate(object));
  return data ? data->handler : nullptr;
}

}  // namespace cefengine
