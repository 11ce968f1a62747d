// Tasks made from closures and std::function.
#include "include/wrapper/cef_closure_task.h"

namespace {

// Runs its closure at most once: a second Execute finds it null and does nothing.
class CefClosureTask : public CefTask {
 public:
  explicit CefClosureTask(const base::Closure& closure) : closure_(closure) {}
  void Execute() override {
    if (!closure_.is_null()) {
      // Moved to a local first, so the task no longer holds the closure while it runs, and the
      // bound objects go when Execute returns, even if someone still references the task.
      base::Closure closure = closure_;
      closure_.Reset();
      closure.Run();  // what it holds is released on this thread
    }
  }

 private:
  base::Closure closure_;
  IMPLEMENT_REFCOUNTING(CefClosureTask);
};

class CefFunctionTask : public CefTask {
 public:
  explicit CefFunctionTask(std::function<void()> fn) : fn_(std::move(fn)) {}
  void Execute() override {
    if (fn_) {
      std::function<void()> fn = std::move(fn_);
      // A moved-from std::function has an unspecified state, so it is emptied explicitly for the
      // check above.
      fn_ = nullptr;
      fn();
    }
  }

 private:
  std::function<void()> fn_;
  IMPLEMENT_REFCOUNTING(CefFunctionTask);
};

}  // namespace

CefRefPtr<CefTask> CefCreateClosureTask(const base::Closure& closure) {
  return new CefClosureTask(closure);
}

CefRefPtr<CefTask> CefCreateClosureTask(std::function<void()> fn) {
  return new CefFunctionTask(std::move(fn));
}

// This and the overloads below wrap their callable in a task and forward to the CefTask versions.
// False means the task was not queued, and the callable is then released unrun.
bool CefPostTask(CefThreadId threadId, const base::Closure& closure) {
  return CefPostTask(threadId, CefCreateClosureTask(closure));
}

bool CefPostDelayedTask(CefThreadId threadId, const base::Closure& closure, int64 delay_ms) {
  return CefPostDelayedTask(threadId, CefCreateClosureTask(closure), delay_ms);
}

bool CefPostTask(CefThreadId threadId, std::function<void()> fn) {
  return CefPostTask(threadId, CefCreateClosureTask(std::move(fn)));
}

bool CefPostDelayedTask(CefThreadId threadId, std::function<void()> fn, int64 delay_ms) {
  return CefPostDelayedTask(threadId, CefCreateClosureTask(std::move(fn)), delay_ms);
}
