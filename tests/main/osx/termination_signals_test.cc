/*
 * Raises real signals in the test process to check that TerminationSignals diverts SIGTERM and
 * SIGINT to its callback while it lives and restores the earlier handlers when destroyed. A
 * counting handler is put in place first, so a signal that slips past the watcher is counted
 * instead of ending the test run.
 */
#include "main/osx/TerminationSignals.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <mutex>

#include <gtest/gtest.h>

namespace {

// Atomic because it is changed from inside a signal handler.
std::atomic<int> g_previousHandlerCalls{0};
void PreviousHandler(int) { ++g_previousHandlerCalls; }

class Counter {
 public:
  void Add() {
    std::lock_guard<std::mutex> lock(mutex);
    ++count;
    changed.notify_all();
  }
  // The predicate is checked before sleeping, so an Add that came before the wait still counts.
  bool WaitFor(int expected) {
    std::unique_lock<std::mutex> lock(mutex);
    return changed.wait_for(lock, std::chrono::seconds(30), [&] { return count >= expected; });
  }
  int Count() {
    std::lock_guard<std::mutex> lock(mutex);
    return count;
  }

 private:
  std::mutex mutex;
  std::condition_variable changed;
  int count = 0;
};

TEST(TerminationSignalsTest, TermAndIntReachTheCallbackInsteadOfEndingTheProcess) {
  struct sigaction previous {};
  previous.sa_handler = PreviousHandler;
  sigemptyset(&previous.sa_mask);
  struct sigaction savedTerm {}, savedInt {};
  sigaction(SIGTERM, &previous, &savedTerm);
  sigaction(SIGINT, &previous, &savedInt);

  Counter calls;
  {
    TerminationSignals signals([&calls] { calls.Add(); });
    ASSERT_TRUE(signals.Installed());
    raise(SIGTERM);
    ASSERT_TRUE(calls.WaitFor(1));
    raise(SIGINT);
    ASSERT_TRUE(calls.WaitFor(2));
    // A second watcher at the same time would steal the first one's signals.
    TerminationSignals second([] {});
    EXPECT_FALSE(second.Installed());
  }
  EXPECT_EQ(calls.Count(), 2);
  EXPECT_EQ(g_previousHandlerCalls, 0);

  // The handlers from before are back, and a new watcher works again.
  raise(SIGTERM);
  // No wait is needed here: raise returns after a plain handler has run on the calling thread.
  EXPECT_EQ(g_previousHandlerCalls, 1);
  {
    Counter again;
    TerminationSignals signals([&again] { again.Add(); });
    ASSERT_TRUE(signals.Installed());
    raise(SIGINT);
    EXPECT_TRUE(again.WaitFor(1));
  }
  EXPECT_EQ(calls.Count(), 2);

  // Puts back what the test program had before, so later tests are not left with the counting
  // handler.
  sigaction(SIGTERM, &savedTerm, nullptr);
  sigaction(SIGINT, &savedInt, nullptr);
}

}  // namespace
