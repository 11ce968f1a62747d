/*
 * Exercises two ways of running work on an engine thread and getting its outcome through a boost
 * future: PostVoidCefTask, and CefTaskPromise posted or executed by hand. Work runs inline when
 * the caller is already on the target thread and is queued otherwise. Results and exceptions of
 * queued work arrive in the future, while work that never runs shows up there as broken_promise.
 * Engine threads exist only between start and stop, so a test chooses by their lifetime whether a
 * post is accepted.
 */
#include "shared/io/CefTaskPromise.h"
#include "shared/io/CefVoidTaskPromise.h"

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <string>
#include <thread>

#include <boost/thread/future.hpp>
#include <gtest/gtest.h>

#include "include/test/cef_test_support.h"

namespace {

constexpr auto kGenerous = std::chrono::seconds(30);

// Holds a task on its thread until the test lets it go.
class Gate {
 public:
  void Open() { opened_.set_value(); }
  // The wait is bounded, so a gate that is never opened fails the test instead of hanging the
  // engine thread.
  void Wait() { EXPECT_EQ(gate_.wait_for(boost::chrono::seconds(30)), boost::future_status::ready); }

 private:
  boost::promise<void> opened_;
  // Members are initialized in declaration order, so this must stay below opened_, whose future it
  // takes.
  boost::shared_future<void> gate_ = opened_.get_future().share();
};

// Waiting does not consume the future, so callers can still call get() on it afterwards.
bool IsReadyWithin(boost::future<void>& future) {
  return future.wait_for(boost::chrono::seconds(30)) == boost::future_status::ready;
}

TEST(PostVoidCefTaskTest, OnTheTargetThreadRunsAtOnce) {
  cefengine::ScopedTestEngineThreads threads;
  bool ranBeforeReturn = false;
  bool futureReady = false;
  ASSERT_TRUE(threads.RunAndWait(TID_IO, [&] {
    bool ran = false;
    boost::future<void> future = PostVoidCefTask(TID_IO, [&] { ran = true; });
    // Copied straight after the call returns: true here means the work ran inside PostVoidCefTask,
    // not later on the same thread.
    ranBeforeReturn = ran;
    futureReady = future.is_ready();
  }));
  EXPECT_TRUE(ranBeforeReturn);
  EXPECT_TRUE(futureReady);
}

TEST(PostVoidCefTaskTest, FromAnotherThreadReturnsAtOnceAndRunsOnTheTarget) {
  cefengine::ScopedTestEngineThreads threads;
  Gate gate;
  std::atomic<bool> ranOnIo{false};
  boost::future<void> future = PostVoidCefTask(TID_IO, [&] {
    gate.Wait();
    ranOnIo = CefCurrentlyOn(TID_IO);
  });
  // The work is held at the gate, so returning proves the caller did not wait for it.
  EXPECT_FALSE(future.is_ready());
  gate.Open();
  ASSERT_TRUE(IsReadyWithin(future));
  future.get();
  EXPECT_TRUE(ranOnIo);
}

TEST(PostVoidCefTaskTest, DroppingTheFutureNeitherWaitsNorCancels) {
  cefengine::ScopedTestEngineThreads threads;
  Gate gate;
  std::atomic<bool> ran{false};
  // The returned future is destroyed at the end of this statement. If its destructor waited, as
  // that of std::async does, the gate below would not be opened in time.
  PostVoidCefTask(TID_FILE, [&] {
    gate.Wait();
    ran = true;
  });
  gate.Open();
  // With the future gone, flushing the thread is how the test learns that the task has finished.
  ASSERT_TRUE(threads.Flush(TID_FILE));
  EXPECT_TRUE(ran);
}

TEST(PostVoidCefTaskTest, ThreadNoLongerAcceptingBreaksThePromise) {
  { cefengine::ScopedTestEngineThreads threads; }
  bool ran = false;
  boost::future<void> future = PostVoidCefTask(TID_IO, [&] { ran = true; });
  ASSERT_TRUE(future.is_ready());
  EXPECT_THROW(future.get(), boost::broken_promise);
  EXPECT_FALSE(ran);
}

TEST(PostVoidCefTaskTest, TaskReleasedUnrunAtShutdownBreaksThePromise) {
  cefengine::StartEngineThreads();
  Gate gate;
  // Occupies the IO thread, so that the next task stays queued behind it until shutdown has begun.
  PostVoidCefTask(TID_IO, [&] { gate.Wait(); });
  std::atomic<bool> ran{false};
  boost::future<void> queued = PostVoidCefTask(TID_IO, [&] { ran = true; });

  // Stopping needs its own thread, because this one still has to open the gate that holds the IO
  // thread.
  std::thread stopper([] { cefengine::StopEngineThreads(); });
  // Once the IO thread refuses new work the queued task can no longer run.
  const auto deadline = std::chrono::steady_clock::now() + kGenerous;
  // An accepted probe sits behind the gate and is not ready after 0 ms; a refused one is ready at
  // once with a broken promise. Ready therefore means refused.
  while (PostVoidCefTask(TID_IO, [] {}).wait_for(boost::chrono::milliseconds(0)) !=
             boost::future_status::ready &&
         std::chrono::steady_clock::now() < deadline) {
    std::this_thread::yield();
  }
  gate.Open();
  stopper.join();

  ASSERT_TRUE(queued.is_ready());
  EXPECT_THROW(queued.get(), boost::broken_promise);
  EXPECT_FALSE(ran);
}

TEST(PostVoidCefTaskTest, ExceptionOfAPostedTaskIsStoredInItsFuture) {
  cefengine::ScopedTestEngineThreads threads;
  boost::future<void> failing =
      PostVoidCefTask(TID_IO, [] { throw std::runtime_error("disk gone"); });
  ASSERT_TRUE(IsReadyWithin(failing));
  try {
    failing.get();
    ADD_FAILURE() << "no exception";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "disk gone");
  }
  // The thread goes on with later work.
  boost::future<void> next = PostVoidCefTask(TID_IO, [] {});
  ASSERT_TRUE(IsReadyWithin(next));
  EXPECT_NO_THROW(next.get());
}

TEST(PostVoidCefTaskTest, ExceptionOfWorkRunAtOncePassesToTheCaller) {
  cefengine::ScopedTestEngineThreads threads;
  ASSERT_TRUE(threads.RunAndWait(TID_IO, [] {
    // Inline work throws out of PostVoidCefTask itself, so the caller needs no future to see the
    // failure.
    EXPECT_THROW(PostVoidCefTask(TID_IO, [] { throw std::logic_error("bad"); }), std::logic_error);
  }));
}

// The shape in which the contents requests use it: the result is itself a future.
struct ContentsFunctor {
  std::string url;
  // Failure can surface at two levels: a throw here lands in the outer future, while the body
  // travels in the inner one.
  boost::future<std::string> operator()() const {
    if (url.empty()) throw std::invalid_argument("no url");
    return boost::make_ready_future(std::string("body of ") + url);
  }
};
using ContentsTask = CefTaskPromise<ContentsFunctor, boost::future<std::string>>;

TEST(CefTaskPromiseTest, PostedTaskHandsBackTheFunctorsResult) {
  cefengine::ScopedTestEngineThreads threads;
  CefRefPtr<ContentsTask> task = new ContentsTask(ContentsFunctor{"http://127.0.0.1/a.sha1"});
  ASSERT_TRUE(CefPostTask(TID_IO, task));
  boost::future<boost::future<std::string>> future = task->GetFuture();
  // Drops the test's own reference, showing that the future stays usable without it.
  task = nullptr;
  ASSERT_EQ(future.wait_for(boost::chrono::seconds(30)), boost::future_status::ready);
  EXPECT_EQ(future.get().get(), "body of http://127.0.0.1/a.sha1");
}

TEST(CefTaskPromiseTest, ExecutedInlineAndFailing) {
  CefRefPtr<ContentsTask> task = new ContentsTask(ContentsFunctor{""});
  // No engine threads are needed for a direct call. The exception does not leave Execute; it is
  // kept for get().
  task->Execute();
  EXPECT_THROW(task->GetFuture().get(), std::invalid_argument);
}

TEST(CefTaskPromiseTest, RefusedTaskBreaksThePromise) {
  CefRefPtr<ContentsTask> task = new ContentsTask(ContentsFunctor{"http://127.0.0.1/"});
  boost::future<boost::future<std::string>> future = task->GetFuture();
  EXPECT_FALSE(CefPostTask(TID_IO, task));
  // The refused post leaves this as the last reference. Releasing it destroys the unfulfilled
  // promise, and that is what breaks the future.
  task = nullptr;
  EXPECT_THROW(future.get(), boost::broken_promise);
}

}  // namespace
