// Engine threads (engine-internal control; the public side is include/cef_task.h).
//
// Every thread id has one FIFO queue with delayed tasks. A queue accepts tasks only while its
// thread is running (or prepared, for the loop ids): otherwise CefPostTask returns false and
// keeps nothing.
#ifndef CEF_SRC_THREADS_ENGINE_THREADS_H_
#define CEF_SRC_THREADS_ENGINE_THREADS_H_

#include <functional>

#include "include/cef_task.h"
#include "include/test/cef_test_support.h"

namespace cefengine {

// StartEngineThreads and StopEngineThreads are declared in include/test/cef_test_support.h.
bool EngineThreadsRunning();

// Makes |id| (a loop id such as TID_UI or TID_RENDERER) accept tasks before its loop runs.
void PrepareThread(CefThreadId id);
// Binds the calling thread as |id| and runs its queue, delayed tasks included, until
// QuitMessageLoopOn(id). Then stops accepting, unbinds the thread and releases what is still
// queued, unrun. Returns at once when a quit was requested before the loop started.
void RunMessageLoopOn(CefThreadId id);
// Ends the loop of |id|: thread-safe, from any thread, idempotent; before the loop started
// it makes the next RunMessageLoopOn(id) return at once.
void QuitMessageLoopOn(CefThreadId id);
// Forgets a quit request made while no loop ran for |id| (for tests that start loops anew).
void ClearQuitRequestForTesting(CefThreadId id);
// True while a loop runs for |id|.
bool IsMessageLoopRunning(CefThreadId id);

// Runs |fn| on |id| and waits until it ran. Runs it inline when already on |id|. Returns
// false (without running it) when the thread does not accept tasks or when |fn| has not run
// within |timeout_ms| (negative = wait for ever).
bool RunOnThreadAndWait(CefThreadId id, std::function<void()> fn, long timeout_ms = -1);

// The name of a thread id ("UI", "IO", "FILE", ...).
const char* ThreadIdName(CefThreadId id);

}  // namespace cefengine

#endif  // CEF_SRC_THREADS_ENGINE_THREADS_H_
