// Window records: placement, frames kept under their autosave name, key and front order.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "src/browser/headless_window.h"

// Gives each test an empty temporary folder and points the window frames file into it, so a frame
// saved by one test cannot reach another or a later run. Windows are opened in the registry by
// integer id, with no browser behind them, and looked up again by handle. Registry, frames path
// and shown flag are reached without an instance and outlive a test, so the tests close the
// windows they open.
class HeadlessWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the trailing X characters in place, so this has to be a writable array and
    // not a pointer to a literal.
    char pattern[] = "/tmp/headless-window-XXXXXX";
    folder_ = mkdtemp(pattern);
    cefengine::SetWindowFramesFilePath(folder_ + "/frames");
  }
  void TearDown() override {
    // Cleared before the folder goes, or later users of the path would inherit one into a deleted
    // folder.
    cefengine::SetWindowFramesFilePath("");
    std::filesystem::remove_all(folder_);
  }

  static CefWindowHandle Open(int id, int width, int height) {
    CefWindowInfo info;
    info.width = width;
    info.height = height;
    return cefengine::HeadlessWindowRegistry::Open(id, info);
  }

  std::string folder_;
};

TEST_F(HeadlessWindowTest, CentredFrameIsRestoredUnderItsAutosaveName) {
  CefWindowHandle first = Open(901, 600, 600);
  cefengine::HeadlessWindow* window = cefengine::HeadlessWindow::FromHandle(first);
  ASSERT_TRUE(window);
  window->Center();
  // The origin fits a 1440 by 900 area: (1440 - 600) / 2 = 420 and (900 - 600) / 2 = 150.
  EXPECT_EQ(CefRect(420, 150, 600, 600), window->GetFrame());
  window->SetFrameAutosaveName("TessarionLauncher_launcher");
  // Changed after the name is set, so the later frame, not the centred one, must be what is kept.
  window->SetFrame(CefRect(10, 20, 700, 500));
  cefengine::HeadlessWindowRegistry::Close(first);
  EXPECT_FALSE(cefengine::HeadlessWindow::FromHandle(first));

  CefWindowHandle second = Open(902, 600, 600);
  cefengine::HeadlessWindow* again = cefengine::HeadlessWindow::FromHandle(second);
  again->Center();
  // Naming the window replaces its centred frame with the saved one. Center() has to come first,
  // as it would otherwise move the restored frame.
  again->SetFrameAutosaveName("TessarionLauncher_launcher");
  EXPECT_EQ(CefRect(10, 20, 700, 500), again->GetFrame());
  CefWindowHandle log = Open(903, 900, 600);
  cefengine::HeadlessWindow::FromHandle(log)->SetFrameAutosaveName("TessarionLauncher_log");
  // Nothing was saved under this name, so the window keeps the frame it was opened with.
  EXPECT_EQ(CefRect(0, 0, 900, 600), cefengine::HeadlessWindow::FromHandle(log)->GetFrame());
  cefengine::HeadlessWindowRegistry::Close(second);
  cefengine::HeadlessWindowRegistry::Close(log);
}

TEST_F(HeadlessWindowTest, KeyAndFrontFollowTheLastWindowBroughtForward) {
  CefWindowHandle a = Open(911, 100, 100);
  CefWindowHandle b = Open(912, 100, 100);
  // The window opened last is key without being asked to.
  EXPECT_TRUE(cefengine::HeadlessWindow::FromHandle(b)->IsKey());
  cefengine::HeadlessWindow::FromHandle(a)->MakeKeyAndOrderFront();
  EXPECT_TRUE(cefengine::HeadlessWindow::FromHandle(a)->IsKey());
  EXPECT_FALSE(cefengine::HeadlessWindow::FromHandle(b)->IsKey());
  cefengine::HeadlessWindowState state;
  ASSERT_TRUE(cefengine::HeadlessWindowRegistry::Find(911, state));
  // Zero is the front position.
  EXPECT_EQ(0, state.z_order);
  cefengine::HeadlessWindowRegistry::Close(a);
  cefengine::HeadlessWindowRegistry::Close(b);

  cefengine::SetApplicationShown(false);
  EXPECT_FALSE(cefengine::IsApplicationShown());
  // Switched back on, as the flag belongs to the process and not to this test.
  cefengine::SetApplicationShown(true);
  EXPECT_TRUE(cefengine::IsApplicationShown());
}
