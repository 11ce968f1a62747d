#ifndef SHARED_GAME_CONTINUEONOWNTHREAD_H_
#define SHARED_GAME_CONTINUEONOWNTHREAD_H_

#include <memory>
#include <thread>
#include <type_traits>
#include <utility>

#include <boost/thread/future.hpp>

// Calls |continuation| with |future| on a thread of its own, started once the future is ready,
// and returns the future of what it returns (or throws).
//
// In place of boost's asynchronous continuation, which starts a detached boost thread: that
// thread's record is shared with its maker through a count kept inside boost's compiled
// library, where the thread sanitizer cannot see it, so every such thread reads as a race on
// its record. A std::thread owns its state alone. The continuation gets everything it uses by
// value; nothing of the caller's frame outlives the call.
template <typename T, typename F>
auto ContinueOnOwnThread(boost::future<T> future, F continuation)
    -> boost::future<std::invoke_result_t<F, boost::future<T>>> {
  using Result = std::invoke_result_t<F, boost::future<T>>;
  auto promise = std::make_shared<boost::promise<Result>>();
  boost::future<Result> result = promise->get_future();
  // Runs on the thread that makes |future| ready, only long enough to start the thread. Its
  // own future is not needed: a thread that cannot start leaves |promise| broken.
  future.then(boost::launch::sync, [promise, continuation = std::move(continuation)](
                                       boost::future<T> ready) mutable {
    std::thread([promise, continuation = std::move(continuation),
                 ready = std::move(ready)]() mutable {
      try {
        if constexpr (std::is_void_v<Result>) {
          continuation(std::move(ready));
          promise->set_value();
        } else {
          promise->set_value(continuation(std::move(ready)));
        }
      } catch (...) {
        promise->set_exception(boost::current_exception());
      }
    }).detach();
  });
  return result;
}

#endif  // SHARED_GAME_CONTINUEONOWNTHREAD_H_
