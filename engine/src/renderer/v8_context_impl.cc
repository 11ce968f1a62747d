/*
 * Carries out the embedder's context calls on a shared V8ContextCore. Releasing the context shows
 * in every handle at once, because the flag lives in the core. Enter and Exit move the core on and
 * off the thread's V8ContextStack, and Eval puts it there for the length of one script, so native
 * functions and value creators reached from that script find a current context. The static lookups
 * wrap a core from the stack in a new handle on each call.
 */
#include "src/renderer/v8_context_impl.h"

#include "src/renderer/script_string.h"
#include "src/renderer/v8_context_stack.h"
#include "src/renderer/v8_exception_impl.h"
#include "src/renderer/v8_value_impl.h"

namespace cefengine {

bool V8ContextImpl::IsValid() { return !core_->released(); }

// The browser and frame stay readable while the context is being released, so that the
// embedder's release handler can still tell whose context it was.
CefRefPtr<CefBrowser> V8ContextImpl::GetBrowser() { return core_->browser(); }

CefRefPtr<CefFrame> V8ContextImpl::GetFrame() { return core_->frame(); }

CefRefPtr<CefV8Value> V8ContextImpl::GetGlobal() {
  if (!IsValid()) return nullptr;
  return V8ValueImpl::Wrap(core_, core_->global());
}

bool V8ContextImpl::Enter() {
  if (!IsValid()) return false;
  V8ContextStack::Push(core_);
  return true;
}

// Fails and changes nothing unless this context is the innermost one, so exits must run in the
// reverse order of enters.
bool V8ContextImpl::Exit() { return V8ContextStack::Pop(core_.get()); }

bool V8ContextImpl::IsSame(CefRefPtr<CefV8Context> that) {
  auto* other = static_cast<V8ContextImpl*>(that.get());
  // Compares cores, not handles, since two lookups of one context give two handle objects.
  return other && other->core_ == core_;
}

bool V8ContextImpl::Eval(const CefString& code, CefRefPtr<CefV8Value>& retval,
                         CefRefPtr<CefV8Exception>& exception) {
  retval = nullptr;
  exception = nullptr;
  if (!IsValid()) return false;
  ScopedCurrentContext current(core_);
  ScriptString script(code);
  JSValueRef thrown = nullptr;
  JSValueRef result =
      JSEvaluateScript(core_->context(), script.get(), nullptr, nullptr, 1, &thrown);
  if (thrown) {
    exception = V8ExceptionImpl::FromThrown(core_->context(), thrown);
    return false;
  }
  retval = V8ValueImpl::Wrap(core_, result);
  return true;
}

}  // namespace cefengine

CefRefPtr<CefV8Context> CefV8Context::GetCurrentContext() {
  CefRefPtr<cefengine::V8ContextCore> core = cefengine::V8ContextStack::Current();
  if (!core) return nullptr;
  return new cefengine::V8ContextImpl(core);
}

CefRefPtr<CefV8Context> CefV8Context::GetEnteredContext() {
  CefRefPtr<cefengine::V8ContextCore> core = cefengine::V8ContextStack::Outermost();
  if (!core) return nullptr;
  return new cefengine::V8ContextImpl(core);
}

bool CefV8Context::InContext() { return cefengine::V8ContextStack::Current() != nullptr; }
