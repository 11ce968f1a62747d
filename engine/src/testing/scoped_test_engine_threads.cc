/*
 * Runs the engine's threads for the lifetime of one test object, with the UI loop, and on request
 * the renderer loop, on threads of its own. The destructor ends and joins those loops before it
 * stops the engine threads.
 */
#include "include/test/cef_test_support.h"

#include "src/threads/engine_threads.h"

namespace cefengine {

ScopedTestEngineThreads::ScopedTestEngineThreads(bool with_renderer)
    : with_renderer_(with_renderer) {
  StartEngineThreads();
  // A quit left pending by an earlier test would make the new loop return at once.
  ClearQuitRequestForTesting(TID_UI);
  // Opens the queue now, so a task posted before the new thread reaches its loop is not refused.
  PrepareThread(TID_UI);
  ui_thread_ = std::thread([] { RunMessageLoopOn(TID_UI); });
  if (with_renderer_) {
    ClearQuitRequestForTesting(TID_RENDERER);
    PrepareThread(TID_RENDERER);
    renderer_thread_ = std::thread([] { RunMessageLoopOn(TID_RENDERER); });
  }
}

ScopedTestEngineThreads::~ScopedTestEngineThreads() {
  QuitMessageLoopOn(TID_UI);
  if (ui_thread_.joinable()) ui_thread_.join();
  if (with_renderer_) {
    QuitMessageLoopOn(TID_RENDERER);
    if (renderer_thread_.joinable()) renderer_thread_.join();
  }
  StopEngineThreads();
}

bool ScopedTestEngineThreads::RunAndWait(CefThreadId id, std::function<void()> fn,
                                         long timeout_ms) {
  return RunOnThreadAndWait(id, std::move(fn), timeout_ms);
}

bool ScopedTestEngineThreads::Flush(CefThreadId id, long timeout_ms) {
  // An empty task runs after those already due, so its end shows that they are done; tasks delayed
  // beyond it are not waited for.
  return RunOnThreadAndWait(id, [] {}, timeout_ms);
}

}  // namespace cefengine
