/*
 * Keeps one stack of context cores per thread, with push, checked pop and a look at either end.
 * The stack holds references, so an entered core outlives the handle that entered it.
 */
#include "src/renderer/v8_context_stack.h"

#include <vector>

namespace cefengine {

namespace {

std::vector<CefRefPtr<V8ContextCore>>& Stack() {
  thread_local std::vector<CefRefPtr<V8ContextCore>> stack;
  return stack;
}

}  // namespace

void V8ContextStack::Push(CefRefPtr<V8ContextCore> core) { Stack().push_back(core); }

bool V8ContextStack::Pop(V8ContextCore* core) {
  auto& stack = Stack();
  // With A and then B entered, popping A fails and leaves both in place.
  if (stack.empty() || stack.back().get() != core) return false;
  stack.pop_back();
  return true;
}

CefRefPtr<V8ContextCore> V8ContextStack::Current() {
  auto& stack = Stack();
  return stack.empty() ? nullptr : stack.back();
}

CefRefPtr<V8ContextCore> V8ContextStack::Outermost() {
  auto& stack = Stack();
  return stack.empty() ? nullptr : stack.front();
}

ScopedCurrentContext::ScopedCurrentContext(CefRefPtr<V8ContextCore> core) : core_(core) {
  V8ContextStack::Push(core_);
}

ScopedCurrentContext::~ScopedCurrentContext() { V8ContextStack::Pop(core_.get()); }

}  // namespace cefengine
