// The control channel acting as the user: file dialogs, window listing, dock click, close,
// clipboard and quit.
#include <atomic>
#include <thread>

#include "EngineSessionFixture.h"
#include "include/cef_platform_hooks.h"
#include "include/wrapper/cef_closure_task.h"
#include "support/engine/ControlClient.h"

namespace {

// Adapts the dialog callback to a plain function, with the paths turned into standard strings.
class RecordingDialogCallback : public CefRunFileDialogCallback {
 public:
  explicit RecordingDialogCallback(std::function<void(int, std::vector<std::string>)> done)
      : done_(std::move(done)) {}

  void OnFileDialogDismissed(int selected_accept_filter,
                             const std::vector<CefString>& file_paths) override {
    std::vector<std::string> paths;
    for (const auto& path : file_paths) paths.push_back(path.ToString());
    done_(selected_accept_filter, paths);
  }

 private:
  std::function<void(int, std::vector<std::string>)> done_;
  IMPLEMENT_REFCOUNTING(RecordingDialogCallback);
};

// Sends a command from a thread of its own, as an outside process would, and hands the reply
// back to the UI thread.
void SendFromOutside(const std::string& socket, const std::string& command,
                     std::function<void(std::string)> done = nullptr) {
  // The thread is detached and keeps copies of socket and command, since the caller returns at
  // once. The reply is posted to the UI thread, so the tests' callbacks change their local
  // variables there without a lock.
  std::thread([socket, command, done] {
    std::string reply = enginetest::SendControlCommand(socket, command);
    if (done) CefPostTask(TID_UI, std::function<void()>([done, reply] { done(reply); }));
  }).detach();
}

}  // namespace

// The test is a chain of replies. Two dialogs are asked for together, a listing is taken and the
// first is answered; its callback takes another listing and cancels the second, whose callback
// sends a cancel ahead of the third dialog. The third closes the browser, which ends the loop.
TEST_F(EngineSessionTest, ScriptedFileDialogsOpenOneAtATimePerBrowser) {
  const std::string socket = folder_ + "/control";
  settings_.control_socket_path = socket;
  std::vector<std::string> results;
  std::vector<std::string> listings;
  // Declared outside the callbacks, because they use it long after on_context_initialized has
  // returned.
  CefRefPtr<CefBrowser> browser;

  auto run_dialog = [&](int mode, std::function<void(int, std::vector<std::string>)> done) {
    browser->GetHost()->RunFileDialog(static_cast<CefBrowserHost::FileDialogMode>(mode), "Pick",
                                      "/tmp/start", {"text/plain"}, 0,
                                      new RecordingDialogCallback(done));
  };
  // Builds one line of text per answer: filter 1 with the paths "/tmp/a b" and "/tmp/c" gives
  // "first 1 [/tmp/a b] [/tmp/c]", and a cancelled dialog leaves just "second 0".
  auto record = [&](const std::string& label, int filter, const std::vector<std::string>& paths) {
    std::string text = label + " " + std::to_string(filter);
    for (const auto& path : paths) text += " [" + path + "]";
    results.push_back(text);
  };

  app_->on_context_initialized = [&] {
    browser = CefBrowserHost::CreateBrowserSync(CefWindowInfo(), client_.get(), "",
                                                CefBrowserSettings(), nullptr);
    run_dialog(FILE_DIALOG_OPEN_MULTIPLE, [&](int filter, std::vector<std::string> paths) {
      record("first", filter, paths);
      // The second dialog opens once the first is answered.
      SendFromOutside(socket, "windows", [&](std::string reply) {
        listings.push_back(reply);
        SendFromOutside(socket, "dialog cancel");
      });
    });
    // Asked for while the first is open: it waits, and the first keeps its own answer.
    run_dialog(FILE_DIALOG_OPEN, [&](int filter, std::vector<std::string> paths) {
      record("second", filter, paths);
      // An answer given before the dialog opens waits for it.
      SendFromOutside(socket, "dialog cancel", [&](std::string) {
        run_dialog(FILE_DIALOG_SAVE, [&](int filter, std::vector<std::string> paths) {
          record("third", filter, paths);
          browser->GetHost()->CloseBrowser(false);
        });
      });
    });
    SendFromOutside(socket, "windows", [&](std::string reply) {
      listings.push_back(reply);
      // Spaces separate the arguments, so a space within a path is sent as %20; the 1 is the
      // filter index.
      SendFromOutside(socket, "dialog 1 /tmp/a%20b /tmp/c");
    });
  };
  client_->on_before_close = [&](CefRefPtr<CefBrowser>) {
    // Gives up the test's reference before the loop ends.
    browser = nullptr;
    CefQuitMessageLoop();
  };

  Run();

  EXPECT_EQ((std::vector<std::string>{"first 1 [/tmp/a b] [/tmp/c]", "second 0", "third 0"}),
            results);
  // listings is indexed below, so a missing entry has to stop the test here.
  ASSERT_EQ(2u, listings.size());
  // Only the first dialog is open at first, only the second after the first was answered.
  EXPECT_NE(std::string::npos, listings[0].find("\"mode\":1")) << listings[0];
  // Mode 0 is FILE_DIALOG_OPEN, the second dialog, and mode 1 is FILE_DIALOG_OPEN_MULTIPLE, the
  // first.
  EXPECT_EQ(std::string::npos, listings[0].find("\"mode\":0")) << listings[0];
  EXPECT_NE(std::string::npos, listings[1].find("\"mode\":0")) << listings[1];
  EXPECT_EQ(std::string::npos, listings[1].find("\"mode\":1")) << listings[1];
}

// Neither dialog is answered; closing the browser has to run both callbacks, in the order of the
// requests and with no paths, hence "first 0" and "second 0".
TEST_F(EngineSessionTest, ClosingABrowserCancelsItsOpenAndWaitingDialogs) {
  std::vector<std::string> results;
  app_->on_context_initialized = [&] {
    CefRefPtr<CefBrowser> browser = CefBrowserHost::CreateBrowserSync(
        CefWindowInfo(), client_.get(), "", CefBrowserSettings(), nullptr);
    for (const char* label : {"first", "second"}) {
      // Copied into the callback, which runs after this iteration's variables are gone.
      std::string name = label;
      browser->GetHost()->RunFileDialog(
          FILE_DIALOG_OPEN, "Pick", "", {}, 0,
          new RecordingDialogCallback([&results, name](int, std::vector<std::string> paths) {
            results.push_back(name + " " + std::to_string(paths.size()));
          }));
    }
    browser->GetHost()->CloseBrowser(false);
  };
  client_->on_before_close = [&](CefRefPtr<CefBrowser>) {
    // The cancellations are posted; they run before this quit takes effect.
    CefPostTask(TID_UI, std::function<void()>([] { CefQuitMessageLoop(); }));
  };
  Run();
  EXPECT_EQ((std::vector<std::string>{"first 0", "second 0"}), results);
  EXPECT_TRUE(cefengine::ListOpenFileDialogs().empty());
}

// Two windows drive the sequence. The first sends reopen, whose delegate opens the second; that
// one asks for the listing and the clipboard and has the first closed. With one window left, an
// unknown command and then quit follow, and the terminate delegate closes what is still open.
// replies therefore holds the listing, the clipboard and the refusal, in that order.
TEST_F(EngineSessionTest, ControlChannelDrivesReopenCloseAndQuit) {
  const std::string socket = folder_ + "/control";
  settings_.control_socket_path = socket;
  std::vector<CefRefPtr<CefBrowser>> open;
  std::vector<std::string> replies;
  std::vector<int> ids;
  int reopened = 0;
  bool terminated = false;

  auto open_window = [&] {
    CefWindowInfo info;
    info.width = 600;
    info.height = 600;
    CefBrowserHost::CreateBrowser(info, client_.get(), "", CefBrowserSettings(), nullptr);
  };
  cefengine::ApplicationDelegate delegate;
  delegate.reopen = [&] {
    ++reopened;
    open_window();
  };
  delegate.terminate = [&] {
    terminated = true;
    for (auto& browser : open) browser->GetHost()->CloseBrowser(false);
  };
  cefengine::SetApplicationDelegate(delegate);

  app_->on_context_initialized = [&] {
    EXPECT_TRUE(cefengine::WriteClipboardText("clip text"));
    open_window();
  };
  client_->on_after_created = [&](CefRefPtr<CefBrowser> browser) {
    open.push_back(browser);
    ids.push_back(browser->GetIdentifier());
    cefengine::HeadlessWindow* window =
        cefengine::HeadlessWindow::FromHandle(browser->GetHost()->GetWindowHandle());
    ASSERT_TRUE(window);
    window->SetTitle("Window " + std::to_string(browser->GetIdentifier()));
    window->Center();
    if (open.size() == 1) {
      SendFromOutside(socket, "reopen");
      return;
    }
    SendFromOutside(socket, "windows", [&](std::string reply) {
      replies.push_back(reply);
      SendFromOutside(socket, "clipboard", [&](std::string reply) {
        replies.push_back(reply);
        SendFromOutside(socket, "close " + std::to_string(open.front()->GetIdentifier()));
      });
    });
  };
  client_->on_before_close = [&](CefRefPtr<CefBrowser> browser) {
    for (auto it = open.begin(); it != open.end(); ++it) {
      // IsSame compares the browsers themselves, as two references may be different objects for
      // one browser.
      if ((*it)->IsSame(browser)) {
        open.erase(it);
        break;
      }
    }
    // Reached once: the count goes from two to one on the close command and from one to zero on
    // quit.
    if (open.size() == 1) {
      SendFromOutside(socket, "bogus", [&](std::string reply) {
        replies.push_back(reply);
        SendFromOutside(socket, "quit");
      });
    }
    if (open.empty()) CefQuitMessageLoop();
  };

  Run();
  // The delegate's functions refer to locals of this test, so they are taken out before those go.
  cefengine::SetApplicationDelegate(cefengine::ApplicationDelegate());

  EXPECT_EQ(1, reopened);
  EXPECT_TRUE(terminated);
  ASSERT_EQ(3u, replies.size());
  ASSERT_EQ(2u, ids.size());
  for (int id : ids) {
    EXPECT_NE(std::string::npos, replies[0].find("\"title\":\"Window " + std::to_string(id) + "\""))
        << replies[0];
  }
  // A window 600 wide has its left edge at 420 when centred in an area 1440 wide: (1440 - 600) /
  // 2.
  EXPECT_NE(std::string::npos, replies[0].find("\"x\":420")) << replies[0];
  EXPECT_EQ("{\"ok\":true,\"text\":\"clip text\"}", replies[1]);
  EXPECT_NE(std::string::npos, replies[2].find("\"ok\":false")) << replies[2];
}
