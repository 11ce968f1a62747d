#ifndef TESTS_SUPPORT_GAME_RECORDINGBROWSER_H_
#define TESTS_SUPPORT_GAME_RECORDINGBROWSER_H_

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "include/cef_browser.h"
#include "include/test/cef_test_support.h"

// A window that only records the process messages sent to its renderer, from any thread.
class RecordingBrowser : public cefengine::NoOpBrowser {
 public:
  struct Message {
    std::string name;
    CefRefPtr<CefListValue> arguments;
  };

  std::vector<Message> Messages() const;
  std::vector<Message> MessagesNamed(const std::string& name) const;
  // Waits until |done| holds for the messages received so far; false on time-out.
  bool WaitUntil(const std::function<bool(const std::vector<Message>&)>& done,
                 std::chrono::milliseconds timeout = std::chrono::seconds(30)) const;
  bool WaitForCount(const std::string& name, size_t count,
                    std::chrono::milliseconds timeout = std::chrono::seconds(30)) const;

  bool SendProcessMessage(CefProcessId target_process,
                          CefRefPtr<CefProcessMessage> message) override;

 private:
  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  std::vector<Message> messages_;
};

#endif  // TESTS_SUPPORT_GAME_RECORDINGBROWSER_H_
