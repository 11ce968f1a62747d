#ifndef SHARED_IO_CEFTASKPROMISE_H_
#define SHARED_IO_CEFTASKPROMISE_H_

#include <utility>

#include <boost/exception_ptr.hpp>
#include <boost/thread/future.hpp>

#include "include/cef_task.h"

// Work for an engine thread whose result of type R is handed back through a future. The
// creator posts the task itself (or calls Execute when already on the thread) and takes the
// future; a task the engine drops unrun leaves boost's broken-promise error in it.
template <typename F, typename R>
class CefTaskPromise : public CefTask {
 public:
  explicit CefTaskPromise(F functor) : functor_(std::move(functor)) {}

  // An exception escaping the functor is stored in the future instead of reaching the
  // engine's task runner.
  void Execute() override {
    try {
      promise_.set_value(functor_());
    } catch (...) {
      promise_.set_exception(boost::current_exception());
    }
  }

  boost::future<R> GetFuture() { return promise_.get_future(); }

 private:
  F functor_;
  boost::promise<R> promise_;

  IMPLEMENT_REFCOUNTING(CefTaskPromise);
};

#endif  // SHARED_IO_CEFTASKPROMISE_H_
