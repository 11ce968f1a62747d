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

std::map<JSGlobalContextRef, V8ContextCore*>& Registry() {
  static auto* registry = new std::map<JSGlobalContextRef, V8ContextCore*>();
  return *registry;
}

JSObjectRef EvaluateObject(JSGlobalContextRef ctx, const char* code) {
  ScriptString script(code);
  JSValueRef result = JSEvaluateScript(ctx, script.get(), nullptr, nullptr, 1, nullptr);
  if (!result || !JSValueIsObject(ctx, result)) return nullptr;
  return JSValueToObject(ctx, result, nullptr);
}

}  // namespace

JSContextGroupRef V8ContextCore::Group() {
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
  if (object_keys_) JSValueProtect(context_, object_keys_);
  function_prototype_ = EvaluateObject(context_, "Function.prototype");
  if (function_prototype_) JSValueProtect(context_, function_prototype_);
  std::lock_guard<std::mutex> hold(RegistryLock());
  Registry()[context_] = this;
}

V8ContextCore::~V8ContextCore() {
  {
    std::lock_guard<std::mutex> hold(RegistryLock());
    Registry().erase(context_);
  }
  if (object_keys_) JSValueUnprotect(context_, object_keys_);
  if (function_prototype_) JSValueUnprotect(context_, function_prototype_);
  JSGlobalContextRelease(context_);
}

CefRefPtr<V8ContextCore> V8ContextCore::FromScriptContext(JSContextRef ctx) {
  if (!ctx) return nullptr;
  JSGlobalContextRef global = JSContextGetGlobalContext(ctx);
  std::lock_guard<std::mutex> hold(RegistryLock());
  auto found = Registry().find(global);
  if (found == Registry().end() || found->second->released_) return nullptr;
  // The core may be on its way out on another thread; only take it while it is still held.
  if (!found->second->HasAtLeastOneRef()) return nullptr;
  return found->second;
}

JSObjectRef V8ContextCore::global() const { return JSContextGetGlobalObject(context_); }

void V8ContextCore::MarkReleased() { released_ = true; }

JSValueRef V8ContextCore::ObjectKeys(JSObjectRef object, JSValueRef* exception) const {
  if (!object_keys_) return nullptr;
  JSValueRef arguments[] = {object};
  return JSObjectCallAsFunction(context_, object_keys_, nullptr, 1, arguments, exception);
}

}  // namespace cefengine
