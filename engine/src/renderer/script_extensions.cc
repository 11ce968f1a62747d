/*
 * Keeps the process-wide list of script extensions and runs them in a context. Registration
 * translates an extension's native declarations, checks the syntax of the result and stores it
 * with its handler. RunIn later installs the native functions in the given context and evaluates
 * the stored code, one extension after another. The list is shared under one mutex, which is not
 * held while extension code runs.
 */
#include "src/renderer/script_extensions.h"

#include <mutex>
#include <string>
#include <vector>

#include "include/base/cef_logging.h"
#include "src/renderer/native_declarations.h"
#include "src/renderer/script_string.h"
#include "src/renderer/v8_context_stack.h"
#include "src/renderer/v8_native_function.h"

namespace cefengine {

namespace {

// The holder is the name of the global property that carries this extension's native functions;
// they all share the one handler.
struct Extension {
  CefString name;
  std::u16string holder;
  TranslatedExtension translated;
  CefRefPtr<CefV8Handler> handler;
};

std::mutex& ExtensionsLock() {
  static std::mutex lock;
  return lock;
}

std::vector<Extension>& Extensions() {
  // Allocated once and not deleted, so no static destructor releases the handlers at process exit.
  static auto* extensions = new std::vector<Extension>();
  return *extensions;
}

bool Parses(const std::u16string& code, const CefString& name) {
  // A temporary context is enough because the code is only parsed, not run; it is released whether
  // or not the check succeeds.
  JSGlobalContextRef ctx = JSGlobalContextCreateInGroup(V8ContextCore::Group(), nullptr);
  ScriptString script(code);
  ScriptString url(name);
  JSValueRef exception = nullptr;
  bool ok = JSCheckScriptSyntax(ctx, script.get(), url.get(), 1, &exception);
  if (!ok) {
    LOG(ERROR) << "Extension " << name.ToString()
               << " does not parse: " << ScriptValueToUTF8(ctx, exception);
  }
  JSGlobalContextRelease(ctx);
  return ok;
}

constexpr JSPropertyAttributes kHidden = kJSPropertyAttributeReadOnly |
                                         kJSPropertyAttributeDontEnum |
                                         kJSPropertyAttributeDontDelete;

// Puts one function per native name on a fresh object and hangs that object on the global under
// the holder name. This must come before the extension's code is evaluated, since the code was
// translated with that name.
void InstallNatives(V8ContextCore* core, const Extension& extension) {
  JSContextRef ctx = core->context();
  JSObjectRef natives = JSObjectMake(ctx, nullptr, nullptr);
  for (const auto& name : extension.translated.native_names) {
    ScriptString key(name);
    JSObjectSetProperty(ctx, natives, key.get(),
                        V8NativeFunction::Create(core, CefString(name), extension.handler,
                                                 V8NativeFunction::Arguments::kForwarded),
                        kHidden, nullptr);
  }
  ScriptString holder(extension.holder);
  JSObjectSetProperty(ctx, core->global(), holder.get(), natives, kHidden, nullptr);
}

}  // namespace

bool ScriptExtensions::Register(const CefString& name, const CefString& code,
                                CefRefPtr<CefV8Handler> handler) {
  if (name.empty()) return false;
  // Held to the end, so that the duplicate check, the number in the holder name and the append
  // form one step.
  std::lock_guard<std::mutex> hold(ExtensionsLock());
  auto& extensions = Extensions();
  for (const auto& extension : extensions) {
    if (extension.name == name) {
      LOG(ERROR) << "Extension " << name.ToString() << " is already registered";
      return false;
    }
  }
  // The list size numbers the holders: the first extension gets "$cefExtensionNatives0", the
  // second "$cefExtensionNatives1". A failed registration adds nothing, so its number is used
  // again.
  std::u16string holder = u"$cefExtensionNatives" + UTF8ToUTF16(std::to_string(extensions.size()));
  TranslatedExtension translated = TranslateNativeDeclarations(code.str(), holder);
  // The translated code is checked, as that is the text RunIn evaluates.
  if (!Parses(translated.code, name)) return false;
  extensions.push_back(Extension{name, holder, std::move(translated), handler});
  return true;
}

void ScriptExtensions::RunIn(CefRefPtr<V8ContextCore> core) {
  std::vector<Extension> extensions;
  {
    std::lock_guard<std::mutex> hold(ExtensionsLock());
    // Copied so that the scripts run without the lock: the mutex is not recursive, and a
    // registration made from a native handler would otherwise block on it. An extension added
    // meanwhile is not part of this run.
    extensions = Extensions();
  }
  ScopedCurrentContext current(core);
  for (const auto& extension : extensions) {
    InstallNatives(core.get(), extension);
    ScriptString script(extension.translated.code);
    ScriptString url(extension.name);
    // Reset for each extension, so that one failure is not reported again for the next.
    JSValueRef exception = nullptr;
    JSEvaluateScript(core->context(), script.get(), nullptr, url.get(), 1, &exception);
    if (exception) {
      LOG(ERROR) << "Extension " << extension.name.ToString()
                 << " failed: " << ScriptValueToUTF8(core->context(), exception);
    }
  }
}

void ScriptExtensions::ResetForTesting() {
  std::lock_guard<std::mutex> hold(ExtensionsLock());
  Extensions().clear();
}

}  // namespace cefengine

bool CefRegisterExtension(const CefString& extension_name, const CefString& javascript_code,
                          CefRefPtr<CefV8Handler> handler) {
  return cefengine::ScriptExtensions::Register(extension_name, javascript_code, handler);
}
