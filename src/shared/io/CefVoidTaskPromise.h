#ifndef SHARED_IO_CEFVOIDTASKPROMISE_H_
#define SHARED_IO_CEFVOIDTASKPROMISE_H_

#include <functional>

#include <boost/thread/future.hpp>

#include "include/cef_task.h"

// A piece of work for an engine thread whose completion is handed back through a future.
// The future of a task the engine drops unrun holds boost's broken-promise error, so no
// waiter stays pending for ever.
class CefVoidTaskPromise : public CefTask {
 public:
  explicit CefVoidTaskPromise(std::function<void()> work);

  // Runs as a posted task: an exception escaping the work is stored in the future instead of
  // reaching the engine's task runner.
  void Execute() override;

  // Runs the work on the caller's own thread; an exception escaping it reaches the caller.
  void ExecuteInline();

  boost::future<void> GetFuture();

 private:
  std::function<void()> work_;
  boost::promise<void> promise_;

  IMPLEMENT_REFCOUNTING(CefVoidTaskPromise);
};

// Runs `work` on `thread`: at once when the caller is already on it, otherwise as a posted
// task. Dropping the returned future neither waits for the work nor cancels it.
boost::future<void> PostVoidCefTask(CefThreadId thread, std::function<void()> work);

#endif  // SHARED_IO_CEFVOIDTASKPROMISE_H_
