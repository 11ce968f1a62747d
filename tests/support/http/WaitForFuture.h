// Waits for a boost future with a deadline, without boost's clocks (which
// would need the chrono library).

#ifndef TESTS_SUPPORT_HTTP_WAITFORFUTURE_H_
#define TESTS_SUPPORT_HTTP_WAITFORFUTURE_H_

#include <chrono>
#include <thread>

namespace test {

// True once `future` is ready; false when `limit` passed first.
template <typename Future>
bool WaitForFuture(const Future& future, std::chrono::milliseconds limit = std::chrono::seconds(30)) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!future.is_ready()) {
    if (std::chrono::steady_clock::now() > deadline)
      return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

}  // namespace test

#endif  // TESTS_SUPPORT_HTTP_WAITFORFUTURE_H_
