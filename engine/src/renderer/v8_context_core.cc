/*
 * Owns one JavaScriptCore global context together with its browser and frame, and finds the core
 * again from a raw script context. The constructor captures a few built-in functions that later
 * helpers call, so page changes to those globals do not affect them. A process-wide registry maps
 * contexts to cores under a lock. MarkReleased hides a core from lookup, while the context itself
 * lasts until the core is destroyed.
 */
#include "src/renderer/v8_context_core.h"

#include <map>
#include <mutex>

#include "src/renderer/script_string.h"

namespace cefengine {

namespace {

// Only touched on the render thread, but values may be released from elsewhere at shutdown.
std::mutex& RegistryLock() {
  static std::mutex lock;
  return lock;
}

// The pointers do not own their cores: the constructor adds the entry and the destructor removes
// it.
std::map<JSGlobalContextRef, V8ContextCore*>& Registry() {
  static auto* registry = new std::map<JSGlobalContextRef, V8ContextCore*>();
  return *registry;
}

// Gives null when the code throws or its result is not an object, so users of the captured
// functions must check for null.
JSObjectRef EvaluateObject(JSGlobalContextRef ctx, const char* code) {
  ScriptString script(code);
  JSValueRef result = JSEvaluateScript(ctx, script.get(), nullptr, nullptr, 1, nullptr);
  if (!result || !JSValueIsObject(ctx, result)) return nullptr;
  return JSValueToObject(ctx, result, nullptr);
}

// A plain put would leave an inherited name ("toString", "__proto__") writable or even replace
// the prototype; the descriptor has no prototype so that nothing the page adds to
// Object.prototype can change it.
constexpr char kDefineOwnProperty[] = R"((function(define) {
  return function(object, key, value, attributes) {
    return define(object, key, {__proto__: null, value: value, writable: !(attributes & 1),
                                enumerable: !(attributes & 2), configurable: !(attributes & 4)});
  };
})(Reflect.defineProperty))";

// The C interface would pass the global object as the receiver even to strict code.
constexpr char kCallWithoutReceiver[] = R"((function(apply) {
  return function(target, argumentList) { return apply(target, undefined, argumentList); };
})(Reflect.apply))";

}  // namespace

JSContextGroupRef V8ContextCore::Group() {
  // Created on first use and shared by the contexts made here; JavaScriptCore lets values pass
  // only between contexts of one group.
  static JSContextGroupRef group = JSContextGroupCreate();
  return group;
}

CefRefPtr<V8ContextCore> V8ContextCore::Create(CefRefPtr<CefBrowser> browser,
                                               CefRefPtr<CefFrame> frame) {
  return new V8ContextCore(browser, frame);
}

V8ContextCore::V8ContextCore(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame)
    : context_(JSGlobalContextCreateInGroup(Group(), nullptr)),
      browser_(browser),
      frame_(frame) {
  // Captured before any page script can replace them.
  object_keys_ = EvaluateObject(context_, "Object.keys");
  // The collector does not see references held in C++ fields, so each captured object is protected
  // here and unprotected in the destructor.
  if (object_keys_) JSValueProtect(context_, object_keys_);
  define_property_ = EvaluateObject(context_, kDefineOwnProperty);
  if (define_property_) JSValueProtect(context_, define_property_);
  call_without_receiver_ = EvaluateObject(context_, kCallWithoutReceiver);
  if (call_without_receiver_) JSValueProtect(context_, call_without_receiver_);
  function_prototype_ = EvaluateObject(context_, "Function.prototype");
  if (function_prototype_) JSValueProtect(context_, function_prototype_);
  std::lock_guard<std::mutex> hold(RegistryLock());
  // Registered last, so that a lookup cannot find a core whose captured functions are not yet set.
  Registry()[context_] = this;
}

V8ContextCore::~V8ContextCore() {
  {
    // The entry goes first, so no lookup meets a half-destroyed core. The scope ends the lock
    // before JavaScriptCore starts releasing objects.
    std::lock_guard<std::mutex> hold(RegistryLock());
    Registry().erase(context_);
  }
  // Unprotecting needs a live context, so it comes before the context's release.
  if (object_keys_) JSValueUnprotect(context_, object_keys_);
  if (define_property_) JSValueUnprotect(context_, define_property_);
  if (call_without_receiver_) JSValueUnprotect(context_, call_without_receiver_);
  if (function_prototype_) JSValueUnprotect(context_, function_prototype_);
  JSGlobalContextRelease(context_);
}

CefRefPtr<V8ContextCore> V8ContextCore::FromScriptContext(JSContextRef ctx) {
  if (!ctx) return nullptr;
  // A callback may get a context other than the global one, while the registry is keyed by global
  // contexts.
  JSGlobalContextRef global = JSContextGetGlobalContext(ctx);
  std::lock_guard<std::mutex> hold(RegistryLock());
  auto found = Registry().find(global);
  if (found == Registry().end() || found->second->released_) return nullptr;
  // The core may be on its way out on another thread; only take it while it is still held.
  if (!found->second->HasAtLeastOneRef()) return nullptr;
  return found->second;
}

JSObjectRef V8ContextCore::global() const { return JSContextGetGlobalObject(context_); }

// Sets only a flag: FromScriptContext then gives null for this context, but references already
// held stay valid.
void V8ContextCore::MarkReleased() { released_ = true; }

JSValueRef V8ContextCore::ObjectKeys(JSObjectRef object, JSValueRef* exception) const {
  // When the capture failed, this returns null without setting an exception, so callers cannot
  // rely on the exception alone.
  if (!object_keys_) return nullptr;
  JSValueRef arguments[] = {object};
  return JSObjectCallAsFunction(context_, object_keys_, nullptr, 1, arguments, exception);
}

// The attribute bits are inverted into descriptor flags: 1 clears writable, 2 enumerable and 4
// configurable, so 5 gives a fixed, undeletable property that still enumerates. False means that
// the definition was refused, that it threw, or that the helper is missing; only a throw sets the
// exception.
bool V8ContextCore::DefineOwnProperty(JSObjectRef object, JSValueRef key, JSValueRef value,
                                      int attributes, JSValueRef* exception) const {
  if (!define_property_) return false;
  JSValueRef arguments[] = {object, key, value, JSValueMakeNumber(context_, attributes)};
  JSValueRef defined =
      JSObjectCallAsFunction(context_, define_property_, nullptr, 4, arguments, exception);
  return defined && JSValueToBoolean(context_, defined);
}

// Strict functions see undefined as their receiver; sloppy ones still get the global object, by
// the language's own rule.
JSValueRef V8ContextCore::CallWithoutReceiver(JSObjectRef function, size_t count,
                                              const JSValueRef arguments[],
                                              JSValueRef* exception) const {
  if (!call_without_receiver_) {
    // Without the helper the call still runs, but with the global object as receiver.
    return JSObjectCallAsFunction(context_, function, nullptr, count, arguments, exception);
  }
  // The arguments are packed into an array because the captured helper takes them as one list.
  JSObjectRef list = JSObjectMakeArray(context_, count, arguments, exception);
  if (!list) return nullptr;
  JSValueRef call[] = {function, list};
  return JSObjectCallAsFunction(context_, call_without_receiver_, nullptr, 2, call, exception);
}

}  // namespace cefengine
