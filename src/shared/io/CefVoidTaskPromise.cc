#include "shared/io/CefVoidTaskPromise.h"

#include <utility>

#include <boost/exception_ptr.hpp>

CefVoidTaskPromise::CefVoidTaskPromise(std::function<void()> work) : work_(std::move(work)) {}

void CefVoidTaskPromise::Execute() {
  try {
    work_();
  } catch (...) {
    promise_.set_exception(boost::current_exception());
    return;
  }
  promise_.set_value();
}

void CefVoidTaskPromise::ExecuteInline() {
  work_();
  promise_.set_value();
}

boost::future<void> CefVoidTaskPromise::GetFuture() {
  return promise_.get_future();
}

boost::future<void> PostVoidCefTask(CefThreadId thread, std::function<void()> work) {
  CefRefPtr<CefVoidTaskPromise> task = new CefVoidTaskPromise(std::move(work));
  if (CefCurrentlyOn(thread)) {
    task->ExecuteInline();
  } else {
    // A refused post leaves `task` the only owner; releasing it below breaks the promise,
    // which is how the caller learns that the work never ran.
    CefPostTask(thread, task);
  }
  return task->GetFuture();
}
