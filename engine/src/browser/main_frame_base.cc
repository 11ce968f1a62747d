/*
 * Answers requests for source or text by posting an empty string to the visitor thread, never from
 * within the call itself, and reduces a request to a plain load of its URL.
 */
#include "src/browser/main_frame_base.h"

#include "include/wrapper/cef_closure_task.h"

namespace cefengine {

void MainFrameBase::GetSource(CefRefPtr<CefStringVisitor> visitor) {
  if (visitor) {
    CefPostTask(visitor_thread_,
                std::function<void()>([visitor] { visitor->Visit(CefString()); }));
  }
}

void MainFrameBase::GetText(CefRefPtr<CefStringVisitor> visitor) { GetSource(visitor); }

void MainFrameBase::LoadRequest(CefRefPtr<CefRequest> request) {
  if (request) LoadURL(request->GetURL());
}

}  // namespace cefengine
