// Engine threads (engine-internal control; the public side is include/cef_task.h).
//
// Every thread id has one FIFO queue with delayed tasks. A queue accepts tasks only while its
// thread is running (or prepared, for the loop ids): otherwise CefPostTask returns false and
// keeps nothing.
#ifndef CEF_SRC_THREADS_ENGINE_THREADS_H_
#define CEF_SRC_THREADS_ENGINE_THREADS_H_

#include <functional>
#include <memory>

#include "include/cef_task.h"
#include "include/test/cef_test_support.h"

namespace cefengine {

// StartEngineThreads and StopEngineThreads are declared in include/test/cef_test_support.h.
bool EngineThreadsRunning();

// Makes |id| (a loop id such as TID_UI or TID_RENDERER) accept tasks before its loop runs.
void PrepareThread(CefThreadId id);
// Binds the calling thread as |id| and runs its queue, delayed tasks included, until
// QuitMessageLoopOn(id). Then stops accepting, unbinds the thread, releases what is still
// queued, unrun, and stops its pump. Returns at once when a quit was requested before the loop started.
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

// Something besides tasks that a thread's loop waits for, such as sockets. While it is busy,
// the loop waits through it instead of its condition, and a posted task wakes it.
class LoopPump {
 public:
  virtual ~LoopPump() = default;
  // The loop's thread.
  virtual bool Busy() = 0;
  // The loop's thread, no lock held: waits up to |timeout_ms| (0: not at all) for activity or
  // Wake, and runs what became ready.
  virtual void Wait(long timeout_ms) = 0;
  // The loop's thread, after the loop ended and its queue stopped accepting tasks.
  virtual void Stop() = 0;
  // Any thread.
  virtual void Wake() = 0;
  // The longest the loop waits through the pump while no task is due, so that work with time-outs
  // of its own is looked at now and then; -1: until activity or Wake. Called under the loop's
  // lock: must not block.
  virtual long LongestWaitMs() { return 200; }
};

// Makes the loop of |id| wait through |pump| too. The loop's own thread.
void SetLoopPump(CefThreadId id, std::shared_ptr<LoopPump> pump);

// The name of a thread id ("UI", "IO", "FILE", ...).
const char* ThreadIdName(CefThreadId id);

}  // namespace cefengine

#endif  // CEF_SRC_THREADS_ENGINE_THREADS_H_
