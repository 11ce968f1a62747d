// Engine threads: one FIFO queue with delayed tasks per thread id; engine threads for the
// non-loop ids and message loops run by the caller for TID_UI and TID_RENDERER.
#include "src/threads/engine_threads.h"

#include <pthread.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "include/base/cef_logging.h"
#include "include/cef_task.h"
#include "include/wrapper/cef_closure_task.h"

namespace cefengine {
namespace {

using Clock = std::chrono::steady_clock;
using Key = std::pair<Clock::time_point, uint64_t>;

// The thread id the current thread acts as; -1 on threads that are not running an engine queue.
thread_local int t_current_id = -1;

bool IsLoopId(int id) { return id == TID_UI || id == TID_RENDERER; }
bool IsValidId(int id) { return id >= 0 && id < CEF_THREAD_ID_COUNT; }

// Logs what a task throws and lets the loop go on; an exception that escaped a thread's main
// function would end the process.
void RunOneTask(CefRefPtr<CefTask>& task, int id) {
  try {
    task->Execute();
  } catch (const std::exception& e) {
    LOG(ERROR) << "Uncaught exception in a task on the " << ThreadIdName(static_cast<CefThreadId>(id))
               << " thread: " << e.what();
  } catch (...) {
    LOG(ERROR) << "Uncaught exception in a task on the " << ThreadIdName(static_cast<CefThreadId>(id))
               << " thread";
  }
}

// Until |when|, at most |longest| (when not negative).
long MillisecondsUntil(Clock::time_point when, long longest) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(when - Clock::now());
  // The cast drops the fraction, so 1 is added to avoid waking just before the task is due and
  // spinning: 2.4 ms left gives 3. A task 5 ms overdue gives -4, raised to 0.
  const long until = std::max<long>(0, static_cast<long>(left.count()) + 1);
  return longest < 0 ? until : std::min(longest, until);
}

// The queue of one thread id: any thread may post, one thread at a time runs it. mu_ guards all
// the fields, but tasks and the pump's Wait, Wake and Stop are called without it, so they can post
// to the same queue.
class ThreadQueue {
 public:
  bool Post(CefRefPtr<CefTask> task, int64 delay_ms) {
    if (!task) return false;
    if (delay_ms < 0) delay_ms = 0;
    // The cap keeps now plus delay within the range of the clock, which would overflow after about
    // 292 years when it counts nanoseconds in 64 bits.
    const int64 kMaxDelay = int64{100} * 365 * 24 * 3600 * 1000;  // ~100 years
    if (delay_ms > kMaxDelay) delay_ms = kMaxDelay;
    std::shared_ptr<LoopPump> waiting_pump;
    {
      std::lock_guard<std::mutex> lock(mu_);
      if (!accepting_) return false;
      tasks_.emplace(Key(Clock::now() + std::chrono::milliseconds(delay_ms), next_seq_++),
                     std::move(task));
      // Read under the lock that Run holds when it sets the flag: either Run sees the new task
      // before it decides to wait, or this call sees the flag and wakes the pump.
      if (pump_waiting_) waiting_pump = pump_;
    }
    // Outside the lock: a woken loop would otherwise find it still held and sleep once more.
    // The queues live for the whole process, so the condition outlives the call.
    cv_.notify_one();
    if (waiting_pump) waiting_pump->Wake();
    return true;
  }

  void SetPump(std::shared_ptr<LoopPump> pump) {
    std::lock_guard<std::mutex> lock(mu_);
    pump_ = std::move(pump);
  }

  // After the loop ended: the pump lets go of its work while no task can be posted.
  void StopPump() {
    std::shared_ptr<LoopPump> pump;
    {
      std::lock_guard<std::mutex> lock(mu_);
      pump = pump_;
    }
    // Called without the lock, so work released by the pump may try to post here; it is refused
    // instead of deadlocking.
    if (pump) pump->Stop();
  }

  void SetAccepting(bool accepting) {
    std::lock_guard<std::mutex> lock(mu_);
    accepting_ = accepting;
  }

  void RequestQuit() {
    std::shared_ptr<LoopPump> waiting_pump;
    {
      std::lock_guard<std::mutex> lock(mu_);
      // The request stays set until Run consumes it or ClearQuit drops it, so a quit that comes
      // before the loop starts is not lost.
      quit_ = true;
      cv_.notify_all();
      if (pump_waiting_) waiting_pump = pump_;
    }
    if (waiting_pump) waiting_pump->Wake();
  }

  void ClearQuit() {
    std::lock_guard<std::mutex> lock(mu_);
    quit_ = false;
  }

  // Runs tasks until a quit is requested. Returns false at once (consuming the request) when
  // one was pending before the start.
  void Run(int id) {
    {
      std::lock_guard<std::mutex> lock(mu_);
      if (quit_) {
        quit_ = false;
        return;
      }
      running_ = true;
    }
    for (;;) {
      CefRefPtr<CefTask> task;
      std::shared_ptr<LoopPump> pump;
      long pump_timeout_ms = 0;
      {
        std::unique_lock<std::mutex> lock(mu_);
        // Checked before the tasks, so a quit wins over those already due; they are left for
        // Drain.
        if (quit_) break;
        // The map is sorted by due time, so looking at the first entry is enough.
        const bool ready = !tasks_.empty() && tasks_.begin()->first.first <= Clock::now();
        if (!ready && pump_ && pump_->Busy()) {
          // The pump waits instead; a task posted meanwhile wakes it (pump_waiting_).
          pump = pump_;
          const long longest = pump_->LongestWaitMs();
          pump_timeout_ms =
              tasks_.empty() ? longest : MillisecondsUntil(tasks_.begin()->first.first, longest);
          // The lock is dropped before Wait begins, so Wake can come first; a pump has to remember
          // it, or the new task waits until the timeout.
          pump_waiting_ = true;
        } else if (tasks_.empty()) {
          // No predicate is needed: after any wakeup, spurious or not, the loop starts over and
          // checks everything again.
          cv_.wait(lock);
          continue;
        } else if (!ready) {
          // A task posted meanwhile with an earlier due time notifies cv_, and the next round
          // waits for that one instead.
          cv_.wait_until(lock, tasks_.begin()->first.first);
          continue;
        } else {
          auto it = tasks_.begin();
          task = std::move(it->second);
          tasks_.erase(it);
          if (pump_ && pump_->Busy()) pump = pump_;
        }
      }
      if (task) {
        RunOneTask(task, id);
        task = nullptr;  // released outside the lock, on this thread
        // A stream of tasks must not starve the pump's sockets: a glance after each task.
        if (pump) pump->Wait(0);
      } else {
        // pump is set here: Post refuses null tasks, so an empty task means the branch that chose
        // the pump.
        pump->Wait(pump_timeout_ms);
        std::lock_guard<std::mutex> lock(mu_);
        pump_waiting_ = false;
      }
    }
    std::lock_guard<std::mutex> lock(mu_);
    // Consumes the request, so the same queue can be run again.
    quit_ = false;
    running_ = false;
  }

  // Stops accepting and releases what is queued, unrun (outside the lock).
  void Drain() {
    // Swapped out under the lock and released after it, since a task's destructor may run code
    // that posts to this queue.
    std::map<Key, CefRefPtr<CefTask>> leftovers;
    {
      std::lock_guard<std::mutex> lock(mu_);
      accepting_ = false;
      leftovers.swap(tasks_);
    }
    leftovers.clear();
  }

  bool running() {
    std::lock_guard<std::mutex> lock(mu_);
    return running_;
  }

 private:
  std::mutex mu_;
  std::condition_variable cv_;
  // Ordered by due time, then by sequence number: two tasks due at the same instant run in the
  // order they were posted, and a task posted later with a shorter delay can overtake.
  std::map<Key, CefRefPtr<CefTask>> tasks_;
  uint64_t next_seq_ = 0;
  std::shared_ptr<LoopPump> pump_;
  bool pump_waiting_ = false;
  bool accepting_ = false;
  bool quit_ = false;
  bool running_ = false;
};

ThreadQueue* Queues() {
  static ThreadQueue* queues = new ThreadQueue[CEF_THREAD_ID_COUNT];
  return queues;
}

// The ids that get a thread of their own. TID_UI and TID_RENDERER are absent because their callers
// run those loops.
const CefThreadId kEngineThreadIds[] = {TID_DB,    TID_FILE, TID_FILE_USER_BLOCKING,
                                        TID_PROCESS_LAUNCHER, TID_CACHE, TID_IO};

// Guards the thread array. StopEngineThreads holds it while joining, so a task on an engine thread
// must not call a function that takes it during a stop.
std::mutex g_start_mu;
std::thread* EngineThreads() {
  static std::thread* threads = new std::thread[CEF_THREAD_ID_COUNT];
  return threads;
}

void EngineThreadMain(CefThreadId id) {
  std::string name = std::string("cef_") + ThreadIdName(id);
  // Linux allows 15 characters and a terminator, and refuses longer names:
  // "cef_FILE_USER_BLOCKING" is cut to "cef_FILE_USER_B".
  pthread_setname_np(pthread_self(), name.substr(0, 15).c_str());
  t_current_id = id;
  Queues()[id].Run(id);
  // The id is still set while leftovers are released, so their destructors see themselves on this
  // thread.
  Queues()[id].Drain();
  Queues()[id].StopPump();
  t_current_id = -1;
}

class TaskRunnerImpl : public CefTaskRunner {
 public:
  explicit TaskRunnerImpl(CefThreadId id) : id_(id) {}
  bool IsSame(CefRefPtr<CefTaskRunner> that) override {
    // Compared by id, because each request for a runner makes a new object. A runner of another
    // class is never the same.
    TaskRunnerImpl* other = that ? dynamic_cast<TaskRunnerImpl*>(that.get()) : nullptr;
    return other && other->id_ == id_;
  }
  bool BelongsToCurrentThread() override { return CefCurrentlyOn(id_); }
  bool BelongsToThread(CefThreadId threadId) override { return threadId == id_; }
  bool PostTask(CefRefPtr<CefTask> task) override { return CefPostTask(id_, task); }
  bool PostDelayedTask(CefRefPtr<CefTask> task, int64 delay_ms) override {
    return CefPostDelayedTask(id_, task, delay_ms);
  }

 private:
  const CefThreadId id_;
  IMPLEMENT_REFCOUNTING(TaskRunnerImpl);
};

}  // namespace

const char* ThreadIdName(CefThreadId id) {
  switch (id) {
    case TID_UI:
      return "UI";
    case TID_DB:
      return "DB";
    case TID_FILE:
      return "FILE";
    case TID_FILE_USER_BLOCKING:
      return "FILE_USER_BLOCKING";
    case TID_PROCESS_LAUNCHER:
      return "PROCESS_LAUNCHER";
    case TID_CACHE:
      return "CACHE";
    case TID_IO:
      return "IO";
    case TID_RENDERER:
      return "RENDERER";
  }
  return "UNKNOWN";
}

void StartEngineThreads() {
  std::lock_guard<std::mutex> lock(g_start_mu);
  for (CefThreadId id : kEngineThreadIds) {
    std::thread& t = EngineThreads()[id];
    // Threads already running are skipped, so a repeated call starts nothing twice.
    if (t.joinable()) continue;
    // Must come before the thread starts: with an old quit pending, Run would return at once.
    Queues()[id].ClearQuit();
    Queues()[id].SetAccepting(true);
    t = std::thread(EngineThreadMain, id);
  }
}

void StopEngineThreads() {
  std::lock_guard<std::mutex> lock(g_start_mu);
  // An engine thread calling this would end up joining itself.
  DCHECK(t_current_id < 0 || IsLoopId(t_current_id))
      << "StopEngineThreads called on an engine thread";
  // Every queue is closed and told to quit before the first join, so the threads wind down side by
  // side and cannot post to one another meanwhile.
  for (CefThreadId id : kEngineThreadIds) {
    Queues()[id].SetAccepting(false);
    if (EngineThreads()[id].joinable()) Queues()[id].RequestQuit();
  }
  for (CefThreadId id : kEngineThreadIds) {
    std::thread& t = EngineThreads()[id];
    if (t.joinable()) t.join();
    Queues()[id].Drain();
    Queues()[id].ClearQuit();
  }
}

bool EngineThreadsRunning() {
  std::lock_guard<std::mutex> lock(g_start_mu);
  // One thread can stand for all, as they are started and joined together under this lock.
  return EngineThreads()[TID_IO].joinable();
}

void PrepareThread(CefThreadId id) {
  if (!IsValidId(id)) return;
  Queues()[id].SetAccepting(true);
}

void RunMessageLoopOn(CefThreadId id) {
  if (!IsValidId(id)) return;
  ThreadQueue& q = Queues()[id];
  q.SetAccepting(true);
  const int previous = t_current_id;
  t_current_id = id;
  q.Run(id);
  // Restores the former id instead of -1, so a loop run inside another one leaves the outer
  // thread's identity intact.
  t_current_id = previous;
  q.Drain();
  q.StopPump();
}

void QuitMessageLoopOn(CefThreadId id) {
  if (!IsValidId(id)) return;
  Queues()[id].RequestQuit();
}

void SetLoopPump(CefThreadId id, std::shared_ptr<LoopPump> pump) {
  if (!IsValidId(id)) return;
  Queues()[id].SetPump(std::move(pump));
}

bool IsMessageLoopRunning(CefThreadId id) {
  if (!IsValidId(id)) return false;
  return Queues()[id].running();
}

void ClearQuitRequestForTesting(CefThreadId id) {
  if (!IsValidId(id)) return;
  Queues()[id].ClearQuit();
}

bool RunOnThreadAndWait(CefThreadId id, std::function<void()> fn, long timeout_ms) {
  // Waiting here would block the very thread that has to run the task.
  if (CefCurrentlyOn(id)) {
    fn();
    return true;
  }
  struct State {
    std::mutex mu;
    std::condition_variable cv;
    bool finished = false;
    bool ran = false;
  };
  // Signals when the task is gone, whether it ran or was released unrun.
  struct Guard {
    std::shared_ptr<State> state;
    explicit Guard(std::shared_ptr<State> s) : state(std::move(s)) {}
    ~Guard() {
      std::lock_guard<std::mutex> lock(state->mu);
      state->finished = true;
      state->cv.notify_all();
    }
  };
  auto state = std::make_shared<State>();
  auto guard = std::make_shared<Guard>(state);
  std::function<void()> work = [fn = std::move(fn), state, guard]() {
    fn();
    std::lock_guard<std::mutex> lock(state->mu);
    // Set before the task lets go of its Guard, so a waiter that sees finished also sees this. If
    // fn throws, the line is skipped and the result is false.
    state->ran = true;
  };
  // Leaves the task as the only owner of the Guard; a reference kept here would hold back finished
  // for as long as this function waits.
  guard.reset();
  if (!CefPostTask(id, std::move(work))) return false;
  std::unique_lock<std::mutex> lock(state->mu);
  if (timeout_ms < 0) {
    state->cv.wait(lock, [&] { return state->finished; });
  } else if (!state->cv.wait_for(lock, std::chrono::milliseconds(timeout_ms),
                                 [&] { return state->finished; })) {
    // The task stays queued and may still run later, so what fn refers to must outlive this call.
    // The shared State does so through the Guard.
    return false;
  }
  return state->ran;
}

}  // namespace cefengine

bool CefCurrentlyOn(CefThreadId threadId) {
  // The first test keeps a thread without an id from matching a threadId of -1.
  return cefengine::t_current_id >= 0 && cefengine::t_current_id == static_cast<int>(threadId);
}

bool CefPostTask(CefThreadId threadId, CefRefPtr<CefTask> task) {
  return CefPostDelayedTask(threadId, std::move(task), 0);
}

bool CefPostDelayedTask(CefThreadId threadId, CefRefPtr<CefTask> task, int64 delay_ms) {
  // The id indexes the queue array, so it is checked first.
  if (!cefengine::IsValidId(threadId)) return false;
  return cefengine::Queues()[threadId].Post(std::move(task), delay_ms);
}

CefRefPtr<CefTaskRunner> CefTaskRunner::GetForCurrentThread() {
  if (cefengine::t_current_id < 0) return nullptr;
  return new cefengine::TaskRunnerImpl(static_cast<CefThreadId>(cefengine::t_current_id));
}

CefRefPtr<CefTaskRunner> CefTaskRunner::GetForThread(CefThreadId threadId) {
  if (!cefengine::IsValidId(threadId)) return nullptr;
  return new cefengine::TaskRunnerImpl(threadId);
}
