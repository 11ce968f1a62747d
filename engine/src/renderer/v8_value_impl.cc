/*
 * Presents script engine values to the embedder as CefV8Value handles. Wrap ties a value to its
 * context's core and protects it from collection, and Unwrap hands the raw value back for engine
 * calls. Once the core is released, type tests answer false and getters answer zero, empty or
 * null. Where a property or function call catches a thrown exception, it is stored in the handle
 * for HasException and GetException. The static creators at the end work in the innermost entered
 * context and return null without one.
 */
#include "src/renderer/v8_value_impl.h"

#include <cmath>
#include <string>

#include "include/base/cef_logging.h"
#include "src/renderer/script_string.h"
#include "src/renderer/v8_context_impl.h"
#include "src/renderer/v8_context_stack.h"
#include "src/renderer/v8_exception_impl.h"
#include "src/renderer/v8_native_function.h"

namespace cefengine {

namespace {

constexpr double kTwoTo31 = 2147483648.0;
constexpr double kTwoTo32 = 4294967296.0;

// Whole numbers from -2147483648 to 2147483647 are ints, those above up to 4294967295 are uints,
// and the rest are doubles. So 5.0 is an int, 3000000000 a uint, and 1.5, NaN and 4294967296 are
// doubles.
V8ValueImpl::NumberKind ClassifyNumber(double number) {
  using Kind = V8ValueImpl::NumberKind;
  if (!std::isfinite(number) || number != std::trunc(number)) return Kind::kDouble;
  // Negative zero passes the whole-number test, but an int could not keep its sign.
  if (number == 0 && std::signbit(number)) return Kind::kDouble;
  if (number >= -kTwoTo31 && number < kTwoTo31) return Kind::kInt;
  if (number >= kTwoTo31 && number < kTwoTo32) return Kind::kUInt;
  return Kind::kDouble;
}

// Creators work in the current context; without one there is nothing to create in.
CefRefPtr<V8ContextCore> CreationContext() {
  CefRefPtr<V8ContextCore> core = V8ContextStack::Current();
  // Being on the stack is not enough: a core can be marked released while it is still entered.
  if (!core || core->released()) {
    LOG(ERROR) << "A script value was created without a current context";
    return nullptr;
  }
  return core;
}

}  // namespace

// Null in gives null out, so an engine call that produced no value becomes a null handle and not a
// handle around nothing. |kind| records the type a number was created as.
CefRefPtr<V8ValueImpl> V8ValueImpl::Wrap(CefRefPtr<V8ContextCore> core, JSValueRef value,
                                         NumberKind kind) {
  if (!core || !value) return nullptr;
  return new V8ValueImpl(core, value, kind);
}

// A null handle, or one whose context was released, becomes undefined. The raw value gets no
// protection of its own here, so the handle should be kept alive while it is in use.
JSValueRef V8ValueImpl::Unwrap(CefRefPtr<CefV8Value> value, JSContextRef ctx) {
  auto* impl = static_cast<V8ValueImpl*>(value.get());
  if (!impl || !impl->IsValid()) return JSValueMakeUndefined(ctx);
  return impl->value_;
}

V8ValueImpl::V8ValueImpl(CefRefPtr<V8ContextCore> core, JSValueRef value, NumberKind kind)
    : core_(core), value_(value), kind_(kind) {
  // The collector does not look for values in heap objects such as this one, so the value has to
  // be protected for as long as the handle exists.
  JSValueProtect(core_->context(), value_);
}

// This runs after a release too. The core is a member and is dropped only after this body, so the
// global context is still alive for the call.
V8ValueImpl::~V8ValueImpl() { JSValueUnprotect(core_->context(), value_); }

bool V8ValueImpl::IsValid() { return !core_->released(); }

bool V8ValueImpl::IsUndefined() { return IsValid() && JSValueIsUndefined(ctx(), value_); }
bool V8ValueImpl::IsNull() { return IsValid() && JSValueIsNull(ctx(), value_); }
bool V8ValueImpl::IsBool() { return IsValid() && JSValueIsBoolean(ctx(), value_); }
// Classify returns one kind, so these three tests exclude one another: a 5 computed by a script is
// an int and not a double.
bool V8ValueImpl::IsInt() { return Classify() == NumberKind::kInt; }
bool V8ValueImpl::IsUInt() { return Classify() == NumberKind::kUInt; }
bool V8ValueImpl::IsDouble() { return Classify() == NumberKind::kDouble; }
bool V8ValueImpl::IsDate() { return IsValid() && JSValueIsDate(ctx(), value_); }
bool V8ValueImpl::IsString() { return IsValid() && JSValueIsString(ctx(), value_); }
bool V8ValueImpl::IsObject() { return IsValid() && JSValueIsObject(ctx(), value_); }
bool V8ValueImpl::IsArray() { return IsValid() && JSValueIsArray(ctx(), value_); }

bool V8ValueImpl::IsFunction() {
  JSObjectRef object = AsObject();
  return object && JSObjectIsFunction(ctx(), object);
}

bool V8ValueImpl::IsSame(CefRefPtr<CefV8Value> that) {
  auto* other = static_cast<V8ValueImpl*>(that.get());
  if (!other || !IsValid() || !other->IsValid()) return false;
  // Follows script ===: equal strings match across handles, objects match only by identity, and
  // NaN does not match itself.
  return JSValueIsStrictEqual(ctx(), value_, other->value_);
}

// kFromValue as a result means the value is not a number or the context was released. For a
// number, the kind given at creation wins over its size: CreateDouble(5) stays a double, while a 5
// from a script is classified by value.
V8ValueImpl::NumberKind V8ValueImpl::Classify() {
  if (!IsValid() || !JSValueIsNumber(ctx(), value_)) return NumberKind::kFromValue;
  if (kind_ != NumberKind::kFromValue) return kind_;
  return ClassifyNumber(JSValueToNumber(ctx(), value_, nullptr));
}

bool V8ValueImpl::GetBoolValue() {
  return IsBool() && JSValueToBoolean(ctx(), value_);
}

int32 V8ValueImpl::GetIntValue() {
  NumberKind kind = Classify();
  // Doubles give 0 and are not truncated, so 1.9 reads as 0.
  if (kind != NumberKind::kInt && kind != NumberKind::kUInt) return 0;
  // A uint may exceed int32, and converting such a double directly would be undefined, so it goes
  // through int64 and wraps: 3000000000 becomes -1294967296.
  return static_cast<int32>(static_cast<uint32>(
      static_cast<int64>(JSValueToNumber(ctx(), value_, nullptr))));
}

// Casting back undoes the wrap, so -1294967296 reads as 3000000000 again. An int of -1 reads as
// 4294967295.
uint32 V8ValueImpl::GetUIntValue() { return static_cast<uint32>(GetIntValue()); }

double V8ValueImpl::GetDoubleValue() {
  // Ints and uints pass as well, so any number can be read as a double.
  if (Classify() == NumberKind::kFromValue) return 0;
  return JSValueToNumber(ctx(), value_, nullptr);
}

CefString V8ValueImpl::GetStringValue() {
  if (!IsString()) return CefString();
  return ScriptValueToUTF16(ctx(), value_);
}

// True means the engine call threw. A null |exception| leaves an earlier one stored, so
// HasException can stay true after later property calls succeed, until ClearException or a
// successful function call.
bool V8ValueImpl::TakeException(JSValueRef exception) {
  if (!exception) return false;
  last_exception_ = V8ExceptionImpl::FromThrown(ctx(), exception);
  return true;
}

bool V8ValueImpl::HasException() { return last_exception_ != nullptr; }

CefRefPtr<CefV8Exception> V8ValueImpl::GetException() { return last_exception_; }

bool V8ValueImpl::ClearException() {
  last_exception_ = nullptr;
  return true;
}

// Gives null for primitives, which JSValueToObject would otherwise box. Reading "length" from a
// string value through GetValue therefore returns null.
JSObjectRef V8ValueImpl::AsObject() {
  if (!IsObject()) return nullptr;
  return JSValueToObject(ctx(), value_, nullptr);
}

bool V8ValueImpl::HasValue(const CefString& key) {
  JSObjectRef object = AsObject();
  if (!object) return false;
  ScriptString name(key);
  return JSObjectHasProperty(ctx(), object, name.get());
}

bool V8ValueImpl::HasValue(int index) {
  if (index < 0) return false;
  // Index 3 becomes the key "3", which names the same property in script.
  return HasValue(CefString(std::to_string(index)));
}

bool V8ValueImpl::DeleteValue(const CefString& key) {
  JSObjectRef object = AsObject();
  if (!object) return false;
  ScriptString name(key);
  JSValueRef exception = nullptr;
  bool deleted = JSObjectDeleteProperty(ctx(), object, name.get(), &exception);
  // TakeException stands first so that a thrown value is stored whatever |deleted| says.
  return !TakeException(exception) && deleted;
}

bool V8ValueImpl::DeleteValue(int index) {
  if (index < 0) return false;
  return DeleteValue(CefString(std::to_string(index)));
}

// A property that does not exist comes back as a handle to undefined. Null means the value is no
// usable object or the read threw.
CefRefPtr<CefV8Value> V8ValueImpl::GetValue(const CefString& key) {
  JSObjectRef object = AsObject();
  if (!object) return nullptr;
  ScriptString name(key);
  JSValueRef exception = nullptr;
  JSValueRef value = JSObjectGetProperty(ctx(), object, name.get(), &exception);
  if (TakeException(exception) || !value) return nullptr;
  return Wrap(core_, value);
}

CefRefPtr<CefV8Value> V8ValueImpl::GetValue(int index) {
  JSObjectRef object = AsObject();
  if (!object || index < 0) return nullptr;
  JSValueRef exception = nullptr;
  JSValueRef value =
      JSObjectGetPropertyAtIndex(ctx(), object, static_cast<unsigned>(index), &exception);
  if (TakeException(exception) || !value) return nullptr;
  return Wrap(core_, value);
}

bool V8ValueImpl::SetValue(const CefString& key, CefRefPtr<CefV8Value> value,
                           PropertyAttribute attribute) {
  JSObjectRef object = AsObject();
  if (!object || !value || !value->IsValid()) return false;
  JSValueRef exception = nullptr;
  // This defines an own property and does not assign, so a setter on the prototype chain is not
  // run. A refusal without a throw, as on a frozen object, returns false with no exception stored.
  bool defined = core_->DefineOwnProperty(object, MakeScriptString(ctx(), key.str()),
                                          Unwrap(value, ctx()), attribute, &exception);
  return !TakeException(exception) && defined;
}

bool V8ValueImpl::SetValue(int index, CefRefPtr<CefV8Value> value) {
  JSObjectRef object = AsObject();
  if (!object || index < 0 || !value || !value->IsValid()) return false;
  JSValueRef exception = nullptr;
  // Unlike the keyed form this is an ordinary assignment without attributes, so a setter for that
  // index can run.
  JSObjectSetPropertyAtIndex(ctx(), object, static_cast<unsigned>(index), Unwrap(value, ctx()),
                             &exception);
  return !TakeException(exception);
}

// Appends to |keys| without clearing it. An object with no keys gives true and adds nothing, while
// false means no usable object or a failed listing.
bool V8ValueImpl::GetKeys(std::vector<CefString>& keys) {
  JSObjectRef object = AsObject();
  if (!object) return false;
  JSValueRef exception = nullptr;
  JSValueRef names = core_->ObjectKeys(object, &exception);
  if (TakeException(exception) || !names || !JSValueIsObject(ctx(), names)) return false;
  JSObjectRef list = JSValueToObject(ctx(), names, nullptr);
  JSValueRef length = GetScriptProperty(ctx(), list, "length");
  unsigned count = static_cast<unsigned>(JSValueToNumber(ctx(), length, nullptr));
  for (unsigned i = 0; i < count; ++i) {
    keys.push_back(ScriptValueToUTF16(ctx(), JSObjectGetPropertyAtIndex(ctx(), list, i, nullptr)));
  }
  return true;
}

int V8ValueImpl::GetArrayLength() {
  // Other objects give 0 even when they have a length property.
  if (!IsArray()) return 0;
  JSValueRef length = GetScriptProperty(ctx(), AsObject(), "length");
  return static_cast<int>(JSValueToNumber(ctx(), length, nullptr));
}

CefString V8ValueImpl::GetFunctionName() {
  if (!IsFunction()) return CefString();
  JSValueRef name = GetScriptProperty(ctx(), AsObject(), "name");
  // A script can redefine a function's name as something other than a string, which reads as empty
  // here.
  if (!JSValueIsString(ctx(), name)) return CefString();
  return ScriptValueToUTF16(ctx(), name);
}

// Null covers both a value that is no object and a function written in script.
CefRefPtr<CefV8Handler> V8ValueImpl::GetFunctionHandler() {
  JSObjectRef object = AsObject();
  return object ? V8NativeFunction::HandlerOf(ctx(), object) : nullptr;
}

CefRefPtr<CefV8Value> V8ValueImpl::ExecuteFunction(CefRefPtr<CefV8Value> object,
                                                   const CefV8ValueList& arguments) {
  return ExecuteFunctionWithContext(new V8ContextImpl(core_), object, arguments);
}

// Runs the function with |context| current and wraps the result in that context's core, not in
// this value's. Null means the value is no function, the context is missing or released, or the
// call threw.
CefRefPtr<CefV8Value> V8ValueImpl::ExecuteFunctionWithContext(CefRefPtr<CefV8Context> context,
                                                              CefRefPtr<CefV8Value> object,
                                                              const CefV8ValueList& arguments) {
  if (!IsFunction() || !context || !context->IsValid()) return nullptr;
  CefRefPtr<V8ContextCore> target = static_cast<V8ContextImpl*>(context.get())->core();
  JSContextRef call_ctx = target->context();
  JSObjectRef receiver = nullptr;
  // A null or primitive |object| leaves the receiver null and goes to CallWithoutReceiver, because
  // JSObjectCallAsFunction would replace a null receiver with the global object even for strict
  // code.
  if (object && object->IsObject()) {
    receiver = JSValueToObject(call_ctx, Unwrap(object, call_ctx), nullptr);
  }
  std::vector<JSValueRef> values;
  values.reserve(arguments.size());
  // Unusable arguments become undefined and keep their place: 1, null handle, 3 arrives as 1,
  // undefined, 3.
  for (const auto& argument : arguments) values.push_back(Unwrap(argument, call_ctx));

  // Must come before the call, so that handlers reached from the function can create values. It is
  // popped on each return below.
  ScopedCurrentContext current(target);
  JSValueRef exception = nullptr;
  JSValueRef result =
      receiver ? JSObjectCallAsFunction(call_ctx, AsObject(), receiver, values.size(),
                                        values.data(), &exception)
               : target->CallWithoutReceiver(AsObject(), values.size(), values.data(), &exception);
  if (exception) {
    TakeException(exception);
    LOG(ERROR) << "Uncaught exception in a script function: "
               << ScriptValueToUTF8(call_ctx, exception);
    return nullptr;
  }
  // Drops any exception left by an earlier call, so after a success HasException is false.
  ClearException();
  return Wrap(target, result);
}

}  // namespace cefengine

namespace {

using cefengine::V8ValueImpl;

// |make| gets the current context and returns the raw value. It does not run when there is no
// usable context.
template <typename Make>
CefRefPtr<CefV8Value> CreateIn(Make make, V8ValueImpl::NumberKind kind =
                                              V8ValueImpl::NumberKind::kFromValue) {
  CefRefPtr<cefengine::V8ContextCore> core = cefengine::CreationContext();
  if (!core) return nullptr;
  return V8ValueImpl::Wrap(core, make(core->context()), kind);
}

}  // namespace

CefRefPtr<CefV8Value> CefV8Value::CreateUndefined() {
  return CreateIn([](JSContextRef ctx) { return JSValueMakeUndefined(ctx); });
}

CefRefPtr<CefV8Value> CefV8Value::CreateNull() {
  return CreateIn([](JSContextRef ctx) { return JSValueMakeNull(ctx); });
}

CefRefPtr<CefV8Value> CefV8Value::CreateBool(bool value) {
  return CreateIn([value](JSContextRef ctx) { return JSValueMakeBoolean(ctx, value); });
}

CefRefPtr<CefV8Value> CefV8Value::CreateInt(int32 value) {
  return CreateIn([value](JSContextRef ctx) { return JSValueMakeNumber(ctx, value); },
                  V8ValueImpl::NumberKind::kInt);
}

// The recorded kind matters for small numbers: a 5 made here answers IsUInt, while a 5 from a
// script answers IsInt.
CefRefPtr<CefV8Value> CefV8Value::CreateUInt(uint32 value) {
  return CreateIn([value](JSContextRef ctx) { return JSValueMakeNumber(ctx, value); },
                  V8ValueImpl::NumberKind::kUInt);
}

// CreateDouble(5) is not an int, so its GetIntValue gives 0.
CefRefPtr<CefV8Value> CefV8Value::CreateDouble(double value) {
  return CreateIn([value](JSContextRef ctx) { return JSValueMakeNumber(ctx, value); },
                  V8ValueImpl::NumberKind::kDouble);
}

CefRefPtr<CefV8Value> CefV8Value::CreateString(const CefString& value) {
  return CreateIn(
      [&value](JSContextRef ctx) { return cefengine::MakeScriptString(ctx, value.str()); });
}

CefRefPtr<CefV8Value> CefV8Value::CreateObject(CefRefPtr<CefV8Accessor> accessor,
                                               CefRefPtr<CefV8Interceptor> interceptor) {
  if (accessor || interceptor) {
    LOG(ERROR) << "Script objects with accessors or interceptors are not supported";
    return nullptr;
  }
  return CreateIn([](JSContextRef ctx) -> JSValueRef { return JSObjectMake(ctx, nullptr, nullptr); });
}

CefRefPtr<CefV8Value> CefV8Value::CreateArray(int length) {
  return CreateIn([length](JSContextRef ctx) -> JSValueRef {
    JSObjectRef array = JSObjectMakeArray(ctx, 0, nullptr, nullptr);
    // Setting the length adds no elements: CreateArray(3) has length 3 and only holes. Zero or a
    // negative length gives an empty array.
    if (array && length > 0) {
      cefengine::ScriptString name("length");
      JSObjectSetProperty(ctx, array, name.get(), JSValueMakeNumber(ctx, length),
                          kJSPropertyAttributeNone, nullptr);
    }
    return array;
  });
}

CefRefPtr<CefV8Value> CefV8Value::CreateFunction(const CefString& name,
                                                 CefRefPtr<CefV8Handler> handler) {
  CefRefPtr<cefengine::V8ContextCore> core = cefengine::CreationContext();
  // A null handler is refused here, although V8NativeFunction::Create would accept one and make a
  // function that returns undefined.
  if (!core || !handler) return nullptr;
  return V8ValueImpl::Wrap(core, cefengine::V8NativeFunction::Create(core.get(), name, handler));
}
