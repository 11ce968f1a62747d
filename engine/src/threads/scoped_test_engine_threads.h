// For tests with no browser: engine threads for the lifetime of a scope.
#ifndef CEF_SRC_THREADS_SCOPED_TEST_ENGINE_THREADS_H_
#define CEF_SRC_THREADS_SCOPED_TEST_ENGINE_THREADS_H_

#include <functional>
#include <thread>

#include "include/cef_task.h"

namespace cefengine {

// Starts the engine threads (IO, FILE, ...) and a background thread acting as TID_UI
// (and, when asked, one acting as TID_RENDERER). The destructor stops everything: the loops
// are quit, the engine threads stopped, queued tasks released unrun.
class ScopedTestEngineThreads {
 public:
  explicit ScopedTestEngineThreads(bool with_renderer = false);
  ~ScopedTestEngineThreads();
  ScopedTestEngineThreads(const ScopedTestEngineThreads&) = delete;
  ScopedTestEngineThreads& operator=(const ScopedTestEngineThreads&) = delete;

  // Runs |fn| on |id| and waits for it; false when it could not be run in time.
  bool RunAndWait(CefThreadId id, std::function<void()> fn, long timeout_ms = 30000);
  // Waits until every task already queued on |id| (not delayed ones due later) has run.
  bool Flush(CefThreadId id, long timeout_ms = 30000);

 private:
  bool with_renderer_;
  std::thread ui_thread_;
  std::thread renderer_thread_;
};

}  // namespace cefengine

#endif  // CEF_SRC_THREADS_SCOPED_TEST_ENGINE_THREADS_H_
