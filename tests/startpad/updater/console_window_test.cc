/*
 * Covers the window that reports progress as lines of text, and the watcher that turns termination
 * signals into a close of that window. The first test feeds the window repeated and changed values
 * and compares the printed lines; the second raises real signals in the test process and waits for
 * the close handler.
 */
#include <signal.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "updater/CloseSignalWatcher.h"
#include "updater/ConsoleWindow.h"

namespace {

using ::testing::ElementsAre;

std::vector<std::string> Lines(const std::ostringstream& out) {
  std::vector<std::string> lines;
  std::istringstream in(out.str());
  for (std::string line; std::getline(in, line);)
    lines.push_back(line);
  return lines;
}

TEST(ConsoleWindowTest, OneLinePerChange) {
  std::ostringstream out;
  ConsoleWindow window(nullptr, out);
  window.show();
  window.show();
  window.setText("Downloading runtime");
  window.setSubText("");
  window.setIndeterminate(false);
  window.setProgress(0);
  window.setProgress(50);
  window.setProgress(50);
  window.setSubText("1.50 / 3.00 MB");
  window.setSubText("1.50 / 3.00 MB");
  window.setText("Setting up runtime");
  window.setIndeterminate(true);
  window.setIndeterminate(true);
  window.setSubText("");
  // Thirteen calls after the construction print seven lines: repeated values and empty sub texts
  // add nothing, and leaving the indeterminate state is silent.
  EXPECT_THAT(Lines(out), ElementsAre("Tessarion Updater", "Downloading runtime", "  0%", "  50%",
                                      "  1.50 / 3.00 MB", "Setting up runtime", "  working..."));
}

TEST(ConsoleWindowTest, ATerminationSignalClosesTheWindow) {
  std::ostringstream out;
  ConsoleWindow window(nullptr, out);
  std::mutex lock;
  std::condition_variable closedChanged;
  int closed = 0;
  window.setOnClose([&] {
    std::lock_guard<std::mutex> hold(lock);
    closed++;
    closedChanged.notify_all();
  });
  {
    // Has to exist before a signal is raised, since the default action of SIGTERM and SIGINT would
    // end the test process.
    CloseSignalWatcher watcher(window);
    for (int signal : {SIGTERM, SIGINT}) {
      const int before = closed;
      ASSERT_EQ(0, raise(signal));
      std::unique_lock<std::mutex> hold(lock);
      // The handler may have run before this wait begins. Comparing the count, and not relying on
      // the notification alone, covers that case.
      EXPECT_TRUE(closedChanged.wait_for(hold, std::chrono::seconds(30),
                                         [&] { return closed > before; }));
    }
  }
  // Passing no new action makes sigaction just report the current one. The watcher's block has
  // ended by now.
  struct sigaction current = {};
  sigaction(SIGTERM, nullptr, &current);
  EXPECT_EQ(SIG_DFL, current.sa_handler) << "the default comes back with the watcher's end";
}

}  // namespace
