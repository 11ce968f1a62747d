#include <atomic>
#include <memory>
#include <thread>

#include <gtest/gtest.h>

#include "TaskFixtures.h"

namespace {

// A download's close handler refers to the request of the running try, which goes away once
// the handler has been replaced: a close from the window's thread must never reach it after.
TEST(WindowTest, AReplacedCloseHandlerIsNeverCalledAgain) {
  test::RecordingWindow window(nullptr);
  std::atomic<bool> done{false};
  std::atomic<int> lateCalls{0};
  std::thread user([&] {
    while (!done.load())
      window.close();
  });
  for (int round = 0; round < 2000; round++) {
    auto request = std::make_shared<std::atomic<bool>>(true);
    window.setOnClose([request, &lateCalls] {
      if (!request->load())
        lateCalls++;
    });
    window.setOnClose(nullptr);
    request->store(false);
  }
  done.store(true);
  user.join();
  EXPECT_EQ(0, lateCalls.load());
}

}  // namespace
