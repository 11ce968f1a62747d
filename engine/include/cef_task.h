// Engine tasks and threads: CefTask, CefTaskRunner, CefPostTask, CefPostDelayedTask,
// CefCurrentlyOn.
//
// TID_UI is the thread that runs the UI message loop (the browser process's main thread);
// TID_RENDERER the render thread of a renderer process; the other ids are engine threads.
// Each thread is one FIFO queue with delayed tasks. Posting always queues (never runs
// inline); it returns false and keeps nothing when the thread does not accept tasks (not
// started, or stopped). Tasks still queued at shutdown are released unrun. An exception
// escaping a task is logged at ERROR and does not end the thread.
#ifndef CEF_INCLUDE_CEF_TASK_H_
#define CEF_INCLUDE_CEF_TASK_H_

#include "include/cef_base.h"

class CefTask : public virtual CefBase {
 public:
  virtual void Execute() = 0;
};

class CefTaskRunner : public virtual CefBase {
 public:
  // The runner of the thread the caller is on, or null when it is not an engine thread.
  static CefRefPtr<CefTaskRunner> GetForCurrentThread();
  // The runner of |threadId| (posting fails while that thread does not accept tasks).
  static CefRefPtr<CefTaskRunner> GetForThread(CefThreadId threadId);

  virtual bool IsSame(CefRefPtr<CefTaskRunner> that) = 0;
  virtual bool BelongsToCurrentThread() = 0;
  virtual bool BelongsToThread(CefThreadId threadId) = 0;
  virtual bool PostTask(CefRefPtr<CefTask> task) = 0;
  virtual bool PostDelayedTask(CefRefPtr<CefTask> task, int64 delay_ms) = 0;
};

// True when the caller runs on |threadId|.
bool CefCurrentlyOn(CefThreadId threadId);
// Queues |task| on |threadId|; false (and the task is not kept) when the thread does not
// accept tasks.
bool CefPostTask(CefThreadId threadId, CefRefPtr<CefTask> task);
// Queues |task| to run no sooner than |delay_ms| milliseconds from now.
bool CefPostDelayedTask(CefThreadId threadId, CefRefPtr<CefTask> task, int64 delay_ms);

#endif  // CEF_INCLUDE_CEF_TASK_H_
