// The desktop services that act on real engine windows and the application: placement and
// saved frames of new windows, bringing one to the front, hiding and showing the application,
// and the clipboard.
#include <gtest/gtest.h>

#include <boost/filesystem.hpp>

#include "include/cef_app.h"
#include "include/cef_platform_hooks.h"
#include "osx/io/OSXSystemUtils.h"
#include "support/engine/TestBrowserApp.h"
#include "support/engine/TestClient.h"

namespace fs = boost::filesystem;

namespace {

class WindowServicesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = fs::temp_directory_path() / fs::unique_path("window-services-%%%%-%%%%");
    fs::create_directories(folder_);
    // The engine's frames, clipboard and log are files in the test's own folder, so a run starts
    // without saved state and leaves the desktop's alone.
    settings_.window_frames_file = (folder_ / "frames").string();
    settings_.clipboard_file = (folder_ / "clipboard").string();
    settings_.browser_subprocess_path = ENGINE_TEST_CHILD;
    settings_.log_file = (folder_ / "engine_log.txt").string();
    // Keeps switches given to the test program from configuring the engine.
    settings_.command_line_args_disabled = true;
    app_ = new enginetest::TestBrowserApp();
    client_ = new enginetest::TestClient();
  }
  void TearDown() override { fs::remove_all(folder_); }

  // Opens a blank window. CreateBrowserSync may only be called on the browser process's UI thread,
  // so this is for use inside a running session.
  CefRefPtr<CefBrowser> Open(int width, int height) {
    CefWindowInfo info;
    info.width = width;
    info.height = height;
    return CefBrowserHost::CreateBrowserSync(info, client_.get(), "", CefBrowserSettings(),
                                             nullptr);
  }

  // Returns a snapshot, so it has to be asked again after each step that changes a window. An
  // unknown window fails the test but still returns a default state.
  static cefengine::HeadlessWindowState State(CefRefPtr<CefBrowser> browser) {
    cefengine::HeadlessWindowState state;
    EXPECT_TRUE(cefengine::FindHeadlessWindow(browser->GetIdentifier(), state));
    return state;
  }

  fs::path folder_;
  CefSettings settings_;
  CefRefPtr<enginetest::TestBrowserApp> app_;
  CefRefPtr<enginetest::TestClient> client_;
};

}  // namespace

TEST_F(WindowServicesTest, WindowsApplicationAndClipboard) {
  int open = 0;
  // The last window to close ends the session: with two open the count goes 2, 1, 0. The local
  // count can be captured by reference because the session runs inside this test's body.
  client_->on_before_close = [&](CefRefPtr<CefBrowser>) {
    if (--open == 0) CefQuitMessageLoop();
  };
  // Windows can't be made before the engine's context exists, so the whole scenario runs from this
  // callback. A failed ASSERT leaves only the callback.
  app_->on_context_initialized = [&] {
    const CefRect screen = cefengine::HeadlessWindow::ScreenFrame();
    CefRefPtr<CefBrowser> launcher = Open(600, 600);
    CefRefPtr<CefBrowser> odd = Open(300, 200);
    ASSERT_TRUE(launcher && odd);
    // Set before any window is asked to close, or the count would never meet 0.
    open = 2;

    // A new window is centred and keeps its frame under its kind's name.
    OnWindowLoaded(launcher->GetHost(), WINDOW_LAUNCHER);
    // Not a named kind, so its frame is kept under the name "unknown".
    OnWindowLoaded(odd->GetHost(), static_cast<LauncherWindowType>(7));
    cefengine::HeadlessWindowState state = State(launcher);
    EXPECT_EQ("TessarionLauncher_launcher", state.frame_autosave_name);
    // Half of the spare space goes on each side: on a screen of 1440 by 900 at the origin, the
    // window would sit at x 420 and y 150.
    EXPECT_EQ(CefRect(screen.x + (screen.width - 600) / 2, screen.y + (screen.height - 600) / 2,
                      600, 600),
              state.frame);
    EXPECT_EQ("TessarionLauncher_unknown", State(odd).frame_autosave_name);

    // Front and key, with the application active.
    BringWindowToFront(launcher->GetHost());
    EXPECT_TRUE(State(launcher).key);
    EXPECT_EQ(0, State(launcher).z_order);
    EXPECT_FALSE(State(odd).key);
    EXPECT_TRUE(cefengine::IsApplicationActive());
    BringWindowToFront(odd->GetHost());
    EXPECT_TRUE(State(odd).key);
    // Order 0 is the front, so raising the other window pushes this one back by one.
    EXPECT_EQ(1, State(launcher).z_order);

    // Without a host there is nothing to act on.
    OnWindowLoaded(nullptr, WINDOW_LOG);
    BringWindowToFront(nullptr);
    CefWindowInfo info;
    // These two have no expectation of their own; they only need to return.
    LoadWindow(info, WINDOW_LOG);
    SaveWindow(launcher->GetHost(), WINDOW_LAUNCHER);

    HideApplication();
    EXPECT_FALSE(cefengine::IsApplicationShown());
    ShowApplication();
    EXPECT_TRUE(cefengine::IsApplicationShown());

    // The escapes are a check mark in UTF-8, which shows that text beyond ASCII survives the
    // conversions.
    EXPECT_TRUE(SetClipboardText("copied \xE2\x9C\x93 text"));
    EXPECT_EQ("copied \xE2\x9C\x93 text", cefengine::ReadClipboardText());
    // Empty text is a valid value that replaces the earlier one, not a failure.
    EXPECT_TRUE(SetClipboardText(CefString()));
    EXPECT_EQ("", cefengine::ReadClipboardText());

    // True forces the close, so no page can hold it up; the second close ends the message loop.
    launcher->GetHost()->CloseBrowser(true);
    odd->GetHost()->CloseBrowser(true);
  };
  ASSERT_TRUE(enginetest::RunEngineSession(app_.get(), settings_)) << "the session timed out";
}
