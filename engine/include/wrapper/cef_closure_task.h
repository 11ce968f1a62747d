// Tasks made from closures: CefCreateClosureTask and CefPostTask/CefPostDelayedTask with a
// base::Closure (from base::Bind) or a std::function<void()> (a lambda).
#ifndef CEF_INCLUDE_WRAPPER_CEF_CLOSURE_TASK_H_
#define CEF_INCLUDE_WRAPPER_CEF_CLOSURE_TASK_H_

#include <functional>

#include "include/base/cef_bind.h"
#include "include/base/cef_callback.h"
#include "include/cef_task.h"

// A task that runs |closure| once; the closure (and what it holds) is released with the task.
CefRefPtr<CefTask> CefCreateClosureTask(const base::Closure& closure);
CefRefPtr<CefTask> CefCreateClosureTask(std::function<void()> fn);

bool CefPostTask(CefThreadId threadId, const base::Closure& closure);
bool CefPostDelayedTask(CefThreadId threadId, const base::Closure& closure, int64 delay_ms);
bool CefPostTask(CefThreadId threadId, std::function<void()> fn);
bool CefPostDelayedTask(CefThreadId threadId, std::function<void()> fn, int64 delay_ms);

#endif  // CEF_INCLUDE_WRAPPER_CEF_CLOSURE_TASK_H_
