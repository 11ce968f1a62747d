// Engine threads: posting, FIFO and delayed order, CurrentlyOn, runners, exceptions, stop.
#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "gtest/gtest.h"
#include "include/base/cef_bind.h"
#include "include/cef_task.h"
#include "include/wrapper/cef_closure_task.h"
#include "include/wrapper/cef_helpers.h"
#include "src/base/log_settings.h"
#include "src/threads/engine_threads.h"
#include "include/test/cef_test_support.h"

namespace {

// Counts live instances, to see when a task is released.
class CountingTask : public CefTask {
 public:
  // live counts objects between construction and destruction, ran counts calls to Execute. The
  // counters are not owned and must outlive the tasks that point to them.
  CountingTask(std::atomic<int>* live, std::atomic<int>* ran) : live_(live), ran_(ran) { ++*live_; }
  ~CountingTask() override { --*live_; }
  void Execute() override { ++*ran_; }

 private:
  std::atomic<int>* live_;
  std::atomic<int>* ran_;
  IMPLEMENT_REFCOUNTING(CountingTask);
};

TEST(EngineThreadsTest, PostRunsOnTheNamedThread) {
  cefengine::ScopedTestEngineThreads threads;
  for (CefThreadId id : {TID_UI, TID_IO, TID_FILE, TID_DB, TID_CACHE, TID_PROCESS_LAUNCHER,
                         TID_FILE_USER_BLOCKING}) {
    // Both flags start with the opposite of the expected value, so a function that did not run
    // fails the checks.
    bool on = false, on_other = true;
    // Capturing locals by reference works here because RunAndWait returns true after the function
    // has run.
    EXPECT_TRUE(threads.RunAndWait(id, [&] {
      on = CefCurrentlyOn(id);
      // The comparison thread must differ from id: UI is used when id is IO, and IO otherwise.
      on_other = CefCurrentlyOn(id == TID_IO ? TID_UI : TID_IO);
    })) << id;
    EXPECT_TRUE(on) << id;
    EXPECT_FALSE(on_other) << id;
  }
  // The test's own thread is neither of these engine threads.
  EXPECT_FALSE(CefCurrentlyOn(TID_UI));
  EXPECT_FALSE(CefCurrentlyOn(TID_IO));
}

TEST(EngineThreadsTest, PostNeverRunsInline) {
  cefengine::ScopedTestEngineThreads threads;
  // Starts as true, so the test passes only if the lambda ran and found the flag still unset.
  std::atomic<bool> ran_inline{true};
  // The task runs after the posting frame has returned, so it owns what it writes.
  auto done = std::make_shared<std::atomic<bool>>(false);
  EXPECT_TRUE(threads.RunAndWait(TID_IO, [&ran_inline, done] {
    // The post goes from the IO thread to itself. The task has to wait behind the one now running,
    // so done is still false on the next line.
    CefPostTask(TID_IO, [done] { *done = true; });
    ran_inline = done->load();
  }));
  EXPECT_FALSE(ran_inline);
  // Flush lets the queued task finish, after which done can be checked.
  EXPECT_TRUE(threads.Flush(TID_IO));
  EXPECT_TRUE(*done);
}

// A wait given up before its function started leaves nothing behind that could later run
// with the waiter's references: the function never runs.
TEST(EngineThreadsTest, AFunctionWhoseWaitWasGivenUpNeverRuns) {
  cefengine::ScopedTestEngineThreads threads;
  auto gate = std::make_shared<std::promise<void>>();
  std::shared_future<void> opened = gate->get_future().share();
  // Parks the IO thread until the gate opens, so the function posted next cannot start within its
  // 50 ms wait. The future is captured by value because this task may still be waiting when the
  // test moves on.
  ASSERT_TRUE(CefPostTask(TID_IO, [opened] { opened.wait(); }));
  auto ran = std::make_shared<std::atomic<bool>>(false);
  EXPECT_FALSE(threads.RunAndWait(TID_IO, [ran] { *ran = true; }, 50));
  // The gate has to open before the threads are stopped, or the parked task would keep waiting.
  gate->set_value();
  // Flush gets past the place in the queue where the given-up function would have run, which gives
  // the check on ran its meaning.
  EXPECT_TRUE(threads.Flush(TID_IO));
  EXPECT_FALSE(*ran);
}

TEST(EngineThreadsTest, FifoAndDelayedOrder) {
  cefengine::ScopedTestEngineThreads threads;
  std::mutex mu;
  std::vector<int> order;
  auto add = [&](int n) {
    // n is captured by value because the parameter is gone once add returns. mu and order are
    // shared by the closures and captured by reference.
    return [&, n] {
      std::lock_guard<std::mutex> lock(mu);
      order.push_back(n);
    };
  };
  // Block the thread so that everything below is queued before anything runs.
  std::atomic<bool> release{false};
  CefPostTask(TID_FILE, [&] {
    while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  });
  // The longest delay is posted first, so order by due time must win over order of posting: 50
  // runs before 100. 50 and 51 have the same delay and must keep the order in which they were
  // posted.
  CefPostDelayedTask(TID_FILE, add(100), 120);
  CefPostDelayedTask(TID_FILE, add(50), 60);
  for (int k = 0; k < 5; ++k) CefPostTask(TID_FILE, add(k));
  CefPostDelayedTask(TID_FILE, add(51), 60);
  release = true;
  // Waits for the count rather than a fixed time, so that a slow machine cannot let a later
  // task overtake the delayed ones.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  // Takes the lock because the FILE thread may be appending at the same moment.
  auto ranSoFar = [&] {
    std::lock_guard<std::mutex> lock(mu);
    return order.size();
  };
  // Eight entries are expected: five immediate tasks and three delayed ones. If the deadline
  // passes first, the loop ends and the comparison below reports what is missing.
  while (ranSoFar() < 8 && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  std::lock_guard<std::mutex> lock(mu);
  EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3, 4, 50, 51, 100}));
}

TEST(EngineThreadsTest, DelayedTaskWaits) {
  cefengine::ScopedTestEngineThreads threads;
  // Taken before the post, so the measured time covers at least the whole delay. The steady clock
  // is not moved by changes to the system time.
  const auto start = std::chrono::steady_clock::now();
  std::atomic<bool> done{false};
  std::chrono::steady_clock::time_point ran_at;
  CefPostDelayedTask(TID_UI, [&] {
    ran_at = std::chrono::steady_clock::now();
    // Set after ran_at: the atomic store makes the plain time value visible to the waiting test
    // thread.
    done = true;
  }, 80);
  while (!done) std::this_thread::sleep_for(std::chrono::milliseconds(2));
  // Checks a lower bound only, since a busy machine may run the task later than asked.
  EXPECT_GE(ran_at - start, std::chrono::milliseconds(80));
}

TEST(EngineThreadsTest, PostAfterStopReturnsFalseAndReleasesTheTask) {
  // Declared outside the block so that the counters are still there when the threads stop and
  // release their tasks.
  std::atomic<int> live{0}, ran{0};
  {
    cefengine::ScopedTestEngineThreads threads;
    EXPECT_TRUE(CefPostTask(TID_IO, new CountingTask(&live, &ran)));
    EXPECT_TRUE(threads.Flush(TID_IO));
    EXPECT_EQ(ran, 1);
  }
  EXPECT_EQ(live, 0);
  // The new task has no other owner. If the refused post kept a reference, live would stay at 1.
  EXPECT_FALSE(CefPostTask(TID_IO, new CountingTask(&live, &ran)));
  EXPECT_EQ(live, 0);  // not kept
  EXPECT_FALSE(CefPostTask(TID_UI, new CountingTask(&live, &ran)));
  EXPECT_FALSE(CefPostDelayedTask(TID_FILE, new CountingTask(&live, &ran), 10));
  EXPECT_EQ(live, 0);
  // Still the single run from before the stop; the three refused tasks were not executed.
  EXPECT_EQ(ran, 1);
  EXPECT_FALSE(cefengine::RunOnThreadAndWait(TID_IO, [] {}, 1000));
}

TEST(EngineThreadsTest, QueuedTasksAreReleasedUnrunAtStop) {
  std::atomic<int> live{0}, ran{0};
  {
    cefengine::ScopedTestEngineThreads threads;
    // A delay of 60000 ms is far longer than the test, so the three tasks are still queued when
    // the block ends and the threads stop.
    for (int k = 0; k < 3; ++k)
      EXPECT_TRUE(CefPostDelayedTask(TID_IO, new CountingTask(&live, &ran), 60000));
    EXPECT_EQ(live, 3);
  }
  // Both checks matter: live at 0 shows that the tasks were released, ran at 0 that the stop did
  // not run them early.
  EXPECT_EQ(live, 0);
  EXPECT_EQ(ran, 0);
}

TEST(EngineThreadsTest, ExceptionInTaskIsLoggedAndThreadGoesOn) {
  std::vector<std::string> errors;
  std::mutex mu;
  // The callback may be called on an engine thread, hence the lock. It refers to errors and mu, so
  // it has to be removed before they go out of scope.
  cefengine::SetLogCaptureForTesting([&](cef_log_severity_t s, const std::string& line) {
    std::lock_guard<std::mutex> lock(mu);
    if (s == LOGSEVERITY_ERROR) errors.push_back(line);
  });
  {
    cefengine::ScopedTestEngineThreads threads;
    CefPostTask(TID_IO, [] { throw std::runtime_error("task failed"); });
    bool after = false;
    // This function is queued behind the throwing one on the same thread, so its running shows
    // that the thread outlived the exception.
    EXPECT_TRUE(threads.RunAndWait(TID_IO, [&] { after = true; }));
    EXPECT_TRUE(after);
  }
  // By now the threads have stopped, so errors can be read below without the lock.
  cefengine::SetLogCaptureForTesting(nullptr);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_NE(errors[0].find("task failed"), std::string::npos);
  // The line has to carry the thread's name as well as the exception's text, so that a failure can
  // be traced to its thread.
  EXPECT_NE(errors[0].find("IO"), std::string::npos);
}

TEST(EngineThreadsTest, TaskRunners) {
  cefengine::ScopedTestEngineThreads threads;
  // The test thread is not bound to an engine thread, so there is no runner to return and callers
  // have to check for null.
  EXPECT_FALSE(CefTaskRunner::GetForCurrentThread());
  CefRefPtr<CefTaskRunner> io = CefTaskRunner::GetForThread(TID_IO);
  ASSERT_TRUE(io);
  EXPECT_TRUE(io->BelongsToThread(TID_IO));
  EXPECT_FALSE(io->BelongsToCurrentThread());
  // Runners fetched by separate calls count as the same when they stand for the same thread.
  EXPECT_TRUE(io->IsSame(CefTaskRunner::GetForThread(TID_IO)));
  EXPECT_FALSE(io->IsSame(CefTaskRunner::GetForThread(TID_UI)));
  bool same = false, belongs = false;
  EXPECT_TRUE(threads.RunAndWait(TID_IO, [&] {
    CefRefPtr<CefTaskRunner> current = CefTaskRunner::GetForCurrentThread();
    // Guards against a null runner, so that a failure shows up as a false flag and not as a crash
    // on the IO thread.
    same = current && current->IsSame(io);
    belongs = io->BelongsToCurrentThread();
  }));
  EXPECT_TRUE(same);
  EXPECT_TRUE(belongs);
  std::atomic<bool> ran{false};
  // PostTask takes a CefTask, so the lambda is wrapped first. It writes to a local by reference,
  // which is why Flush comes before the check.
  EXPECT_TRUE(io->PostTask(CefCreateClosureTask([&] { ran = true; })));
  EXPECT_TRUE(threads.Flush(TID_IO));
  EXPECT_TRUE(ran);
}

TEST(EngineThreadsTest, MessageLoopOnCallerThread) {
  cefengine::StartEngineThreads();
  // A quit asked for before the loop makes it return at once, as the second half shows. One left
  // over from earlier would end this loop before its tasks ran.
  cefengine::ClearQuitRequestForTesting(TID_RENDERER);
  EXPECT_FALSE(CefPostTask(TID_RENDERER, [] {}));  // not prepared
  // Has to come before the posts: it is what makes TID_RENDERER accept tasks before its loop is
  // running.
  cefengine::PrepareThread(TID_RENDERER);
  std::atomic<int> ran{0};
  EXPECT_TRUE(CefPostTask(TID_RENDERER, [&] { ++ran; }));  // queued before the loop runs
  bool on_renderer = false;
  CefPostTask(TID_RENDERER, [&] {
    // Runs inside the loop on the test's own thread, so a plain bool is enough.
    on_renderer = CefCurrentlyOn(TID_RENDERER);
    // Quit from another thread.
    CefPostTask(TID_IO, [] { cefengine::QuitMessageLoopOn(TID_RENDERER); });
  });
  // Blocks here and runs both queued tasks. The second one posts to IO, and the quit from there
  // ends the loop. Afterwards the thread is no longer bound to TID_RENDERER, so posts are refused
  // again.
  cefengine::RunMessageLoopOn(TID_RENDERER);
  EXPECT_EQ(ran, 1);
  EXPECT_TRUE(on_renderer);
  EXPECT_FALSE(CefCurrentlyOn(TID_RENDERER));
  EXPECT_FALSE(CefPostTask(TID_RENDERER, [] {}));  // unbound again

  // A quit before the loop makes it return at once, releasing what was queued.
  std::atomic<int> live{0}, count{0};
  // The thread was unbound when the first loop ended, so it has to be prepared again before a task
  // can be queued.
  cefengine::PrepareThread(TID_RENDERER);
  EXPECT_TRUE(CefPostTask(TID_RENDERER, new CountingTask(&live, &count)));
  cefengine::QuitMessageLoopOn(TID_RENDERER);
  cefengine::QuitMessageLoopOn(TID_RENDERER);  // idempotent
  cefengine::RunMessageLoopOn(TID_RENDERER);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(live, 0);
  // This test starts the threads without the scoped helper, so it has to stop them itself.
  cefengine::StopEngineThreads();
  EXPECT_FALSE(cefengine::EngineThreadsRunning());
}

TEST(EngineThreadsTest, RestartAfterStop) {
  // Three rounds in one process: something left behind by a stop, such as a quit request or a
  // stale binding, would make a later round fail.
  for (int round = 0; round < 3; ++round) {
    cefengine::ScopedTestEngineThreads threads(true);
    bool on = false;
    EXPECT_TRUE(threads.RunAndWait(TID_RENDERER, [&] { on = CefCurrentlyOn(TID_RENDERER); }));
    EXPECT_TRUE(on);
    EXPECT_TRUE(threads.Flush(TID_IO));
  }
}

class Deletable {
 public:
  explicit Deletable(std::atomic<int>* deleted_on_io) : deleted_on_io_(deleted_on_io) {}
  // Records where the deletion happened: 1 on the IO thread, 2 elsewhere. The test's starting
  // value of 0 means not deleted.
  ~Deletable() { *deleted_on_io_ = CefCurrentlyOn(TID_IO) ? 1 : 2; }

 private:
  std::atomic<int>* deleted_on_io_;
};

TEST(EngineThreadsTest, DeleteOnThreadTraits) {
  cefengine::ScopedTestEngineThreads threads;
  std::atomic<int> where{0};
  // Called away from the IO thread, so the deletion has to travel there. Flush waits for it before
  // where is read.
  CefDeleteOnIOThread::Destruct(new Deletable(&where));
  EXPECT_TRUE(threads.Flush(TID_IO));
  EXPECT_EQ(where, 1);
  where = 0;
  EXPECT_TRUE(threads.RunAndWait(TID_IO, [&] {
    // On the IO thread itself the result is checked directly after the call, with no Flush
    // between, so a posted deletion would leave where at 0.
    CefDeleteOnIOThread::Destruct(new Deletable(&where));
    EXPECT_EQ(where, 1);  // inline when already there
  }));
}

TEST(EngineThreadsTest, RequireThreadMacros) {
  cefengine::ScopedTestEngineThreads threads;
  // The macros state which thread the code must be on, so they are run through RunAndWait on the
  // thread they name.
  EXPECT_TRUE(threads.RunAndWait(TID_UI, [] { CEF_REQUIRE_UI_THREAD(); }));
  EXPECT_TRUE(threads.RunAndWait(TID_IO, [] { CEF_REQUIRE_IO_THREAD(); }));
  EXPECT_TRUE(threads.RunAndWait(TID_FILE, [] { CEF_REQUIRE_FILE_THREAD(); }));
}

}  // namespace
