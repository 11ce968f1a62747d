/*
 * Checks that ContinueOnOwnThread runs a continuation on a thread that is neither the caller's nor
 * the one fulfilling the promise, and passes its value or exception on through the returned
 * future.
 */
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>

#include <boost/thread/future.hpp>
#include <gtest/gtest.h>

#include "shared/game/ContinueOnOwnThread.h"

namespace {

TEST(ContinueOnOwnThreadTest, RunsOnAThreadOfItsOwnOnceTheValueArrives) {
  boost::promise<int> promise;
  // Shared with the continuation, which writes it on another thread. Reading it is sound only
  // after result.get(), which waits for the continuation to end.
  auto ranOn = std::make_shared<std::thread::id>();
  boost::future<std::string> result =
      ContinueOnOwnThread(promise.get_future(), [ranOn](boost::future<int> ready) {
        *ranOn = std::this_thread::get_id();
        return std::to_string(ready.get() + 1);
      });
  std::thread::id fulfiller;
  std::thread([&promise, &fulfiller] {
    fulfiller = std::this_thread::get_id();
    promise.set_value(41);
  }).join();
  EXPECT_EQ(result.get(), "42");
  EXPECT_NE(*ranOn, fulfiller);
  EXPECT_NE(*ranOn, std::this_thread::get_id());
}

TEST(ContinueOnOwnThreadTest, FailuresReachTheResult) {
  // A value that is already there, and a continuation that throws.
  boost::future<void> thrown = ContinueOnOwnThread(
      boost::make_ready_future(1), [](boost::future<int>) { throw std::runtime_error("no"); });
  EXPECT_THROW(thrown.get(), std::runtime_error);

  // A promise given up unfulfilled: the continuation sees its broken promise.
  boost::future<bool> broken;
  {
    // Destroyed at the end of this block without a value, while the returned future lives on
    // outside.
    boost::promise<int> dropped;
    broken = ContinueOnOwnThread(dropped.get_future(), [](boost::future<int> ready) {
      try {
        ready.get();
      } catch (const boost::broken_promise&) {
        return true;
      }
      return false;
    });
  }
  EXPECT_TRUE(broken.get());
}

}  // namespace
