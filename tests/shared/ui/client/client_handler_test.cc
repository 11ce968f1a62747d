// The client handler in a running launcher: windows, the show/hide/quit decision after every
// close, and what pages may load, open and show.
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include <boost/filesystem.hpp>

#include <boost/optional/optional_io.hpp>
#include <gtest/gtest.h>

#include "LauncherSession.h"
#include "PageDoubles.h"
#include "include/cef_browser.h"
#include "include/cef_parser.h"
#include "include/cef_values.h"
#include "include/test/cef_test_support.h"
#include "shared/game/GameController.h"

namespace {

namespace fs = boost::filesystem;
using cefengine::HeadlessWindowState;

const char kLauncherUrl[] = "korvan://launcher/launcher.html";
const char kLauncherTitle[] = "Launcher page";
const char kLogUrl[] = "korvan://launcher/log.html";

// The arguments of each call of the recording opener, in order.
std::vector<std::string> OpenerCalls(const fs::path& record) {
  std::ifstream in(record.string(), std::ios::binary);
  std::vector<std::string> calls;
  std::string line;
  while (std::getline(in, line)) {
    std::string call;
    for (char c : line) call += c == '\0' ? ' ' : c;
    if (!call.empty() && call.back() == ' ') call.pop_back();
    calls.push_back(call);
  }
  return calls;
}

size_t CountUrl(const std::vector<HeadlessWindowState>& windows, const std::string& url) {
  size_t count = 0;
  for (const auto& window : windows) count += window.url == url;
  return count;
}

CefRefPtr<CefDictionaryValue> CrashReport() {
  CefRefPtr<CefDictionaryValue> crash = CefDictionaryValue::Create();
  crash->SetString("versionId", "1.0");
  crash->SetString("crashReport", "boom");
  return crash;
}

class ClientHandlerTest : public LauncherSessionTest {
 protected:
  // Waits for the one launcher window to show its page.
  HeadlessWindowState WaitForLoadedLauncher() {
    std::vector<HeadlessWindowState> loaded;
    EXPECT_TRUE(WaitForWindows([&](const std::vector<HeadlessWindowState>& windows) {
      loaded = WithTitle(windows, kLauncherTitle);
      return loaded.size() == 1;
    })) << LogText();
    return loaded.empty() ? HeadlessWindowState() : loaded[0];
  }

  // The launcher window as the handler knows it, null when there is none.
  CefRefPtr<CefBrowser> LauncherBrowser() {
    CefRefPtr<CefBrowser> found;
    OnUi([&] { found = Handler()->GetLauncherBrowser(); });
    return found;
  }

  // A log window, made the way log windows are: in the handler's log context.
  void OpenLogWindow() {
    OnUi([&] {
      CefWindowInfo info;
      info.width = 900;
      info.height = 600;
      logBrowser = CefBrowserHost::CreateBrowserSync(info, Handler(), kLogUrl,
                                                     CefBrowserSettings(),
                                                     Handler()->GetLogRequestContext());
    });
    ASSERT_TRUE(logBrowser);
  }

  void Close(CefRefPtr<CefBrowser> browser) {
    ASSERT_TRUE(browser);
    OnUi([&] { browser->GetHost()->CloseBrowser(false); });
  }

  static bool Shown() { return cefengine::IsApplicationShown(); }
  // A decision is logged before it is carried out: this waits for the rest of its UI task.
  void FinishUiTask() { OnUi([] {}); }

  CefRefPtr<CefBrowser> logBrowser;
};

TEST_F(ClientHandlerTest, StartOpensOneCentredLauncherWindowAndFocusesItLater) {
  Run(
      [&] {
        const HeadlessWindowState window = WaitForLoadedLauncher();
        EXPECT_EQ(window.url, kLauncherUrl);
        const CefRect screen = cefengine::HeadlessWindow::ScreenFrame();
        EXPECT_EQ(window.frame, CefRect((screen.width - 600) / 2, (screen.height - 600) / 2, 600, 600));
        EXPECT_EQ(window.frame_autosave_name, "TessarionLauncher_launcher");
        EXPECT_TRUE(Shown());
        EXPECT_TRUE(WaitForLog("Work dir is " + workDir.string()));
        EXPECT_EQ(CountLog("Lock dir is "), 0u);

        // The configuration named at start reaches the pages once.
        OnUi([&] {
          EXPECT_EQ(Handler()->TakeLaunchConfig(), boost::optional<std::string>("chosen"));
          EXPECT_EQ(Handler()->TakeLaunchConfig(), boost::none);
          EXPECT_EQ(Handler()->GetWorkDir(), workDir);
          EXPECT_FALSE(Handler()->GetLockDir());
        });

        // Asked again (from another thread, as the game's end asks), the window comes to front.
        Handler()->CreateLauncherBrowser();
        EXPECT_TRUE(WaitForLog("Launcher is already open!"));
        FinishUiTask();
        EXPECT_EQ(CountLog("Creating launcher window."), 1u);
        std::vector<HeadlessWindowState> windows = cefengine::ListHeadlessWindows();
        ASSERT_EQ(windows.size(), 1u);
        EXPECT_TRUE(windows[0].key);

        Handler()->CloseAllBrowsers();
        EXPECT_TRUE(WaitForLog("Shutting down!"));
      },
      std::string("chosen"));
  EXPECT_EQ(CountLog("Showing launcher!"), 0u);
  EXPECT_EQ(CountLog("Hiding launcher!"), 0u);
}

TEST_F(ClientHandlerTest, FoldersReachTheHandlerCanonicalAndTheJavaPathAsGiven) {
  fs::create_directories(folder / "locks" / "inner");
  const fs::path previousDirectory = fs::current_path();
  fs::current_path(folder);
  lockDir = fs::path("locks/inner/..");
  javaInstallation = JavaInstallation(JavaInstallation::BUNDLED, "relative/missing/java");
  Run([&] {
    WaitForLoadedLauncher();
    EXPECT_TRUE(WaitForLog("Lock dir is locks/inner/.."));
    OnUi([&] {
      EXPECT_EQ(Handler()->GetLockDir(), boost::optional<fs::path>(fs::canonical(folder / "locks")));
      ASSERT_TRUE(Handler()->GetJavaInstallation());
      EXPECT_EQ(Handler()->GetJavaInstallation()->executable, fs::path("relative/missing/java"));
      EXPECT_EQ(Handler()->GetJavaInstallation()->source, JavaInstallation::BUNDLED);
      EXPECT_EQ(Handler()->TakeLaunchConfig(), boost::none);
    });
    Handler()->CloseAllBrowsers();
  });
  fs::current_path(previousDirectory);
}

TEST_F(ClientHandlerTest, AWorkDirThatCannotBeResolvedArrivesUnchanged) {
  workDir = folder / "missing" / ".." / "work";
  Run([&] {
    WaitForLoadedLauncher();
    OnUi([&] { EXPECT_EQ(Handler()->GetWorkDir(), workDir); });
    Handler()->CloseAllBrowsers();
  });
  EXPECT_EQ(CountLog("Work dir is " + workDir.string()), 1u);
}

TEST_F(ClientHandlerTest, ClosingLeavesLogWindowsShownAndQuitsAfterTheLast) {
  Run([&] {
    WaitForLoadedLauncher();
    OpenLogWindow();
    ASSERT_TRUE(WaitForWindows([](const std::vector<HeadlessWindowState>& windows) {
      return CountUrl(windows, kLogUrl) == 1;
    }));
    for (const auto& window : cefengine::ListHeadlessWindows()) {
      EXPECT_EQ(window.frame_autosave_name, window.url == kLogUrl ? "TessarionLauncher_log"
                                                                  : "TessarionLauncher_launcher");
    }
    // The log window is no launcher window.
    CefRefPtr<CefBrowser> launcher = LauncherBrowser();
    ASSERT_TRUE(launcher);
    EXPECT_FALSE(launcher->IsSame(logBrowser));

    Close(launcher);
    ASSERT_TRUE(WaitForLog("Showing launcher!"));
    FinishUiTask();
    EXPECT_TRUE(Shown());
    EXPECT_FALSE(LauncherBrowser());
    EXPECT_EQ(CountUrl(cefengine::ListHeadlessWindows(), kLauncherUrl), 0u);

    // With only a log window open, asking for the launcher makes a new one.
    Handler()->CreateLauncherBrowser();
    ASSERT_TRUE(WaitForLog("Creating launcher window.", 2));
    WaitForLoadedLauncher();
    // Closing the log window keeps the new launcher window the launcher window.
    Close(logBrowser);
    ASSERT_TRUE(WaitForLog("Showing launcher!", 2));
    Handler()->CreateLauncherBrowser();
    EXPECT_TRUE(WaitForLog("Launcher is already open!"));

    Handler()->CloseAllBrowsers();
    EXPECT_TRUE(WaitForLog("Shutting down!"));
  });
  EXPECT_EQ(CountLog("Hiding launcher!"), 0u);
  EXPECT_EQ(CountLog("Shutting down!"), 1u);
}

TEST_F(ClientHandlerTest, AKeptCrashHidesTheLauncherUntilAPageTakesIt) {
  ClientHandler* handler = nullptr;
  Run([&] {
    handler = Handler();
    WaitForLoadedLauncher();
    // A crash while the window is open brings that window to front and is kept for a page.
    handler->GetGameController().OnGameClosed(3, CrashReport(), false);
    ASSERT_TRUE(WaitForLog("Launcher is already open!"));

    Close(LauncherBrowser());
    ASSERT_TRUE(WaitForLog("Hiding launcher!"));
    FinishUiTask();
    EXPECT_FALSE(Shown());
    EXPECT_TRUE(cefengine::ListHeadlessWindows().empty());

    // A dock click brings the launcher back.
    handler->CreateLauncherBrowser();
    WaitForLoadedLauncher();
    EXPECT_TRUE(Shown());
    Close(LauncherBrowser());
    ASSERT_TRUE(WaitForLog("Hiding launcher!", 2));

    // A page takes the crash report; the next checks quit, and the handler gives its own
    // reference back only once.
    OnUi([&] {
      handler->GetGameController().ReinstanceGames(new cefengine::NoOpBrowser());
      handler->CheckApplicationClose();
      handler->CheckApplicationClose();
    });
  });
  EXPECT_EQ(CountLog("Shutting down!"), 2u);
  ASSERT_TRUE(handler);
  // What is left is the game controller's reference.
  EXPECT_TRUE(handler->HasOneRef());
}

TEST_F(ClientHandlerTest, PagesShowLoadErrorsButGetNoMenusDragsOrShortcuts) {
  Run([&] {
    WaitForLoadedLauncher();
    CefRefPtr<CefBrowser> launcher = LauncherBrowser();
    OnUi([&] {
      ClientHandler* handler = Handler();
      // A load superseded by a newer one shows nothing; any other failure shows its page.
      CefRefPtr<RecordingFrame> frame = new RecordingFrame();
      handler->OnLoadError(launcher, frame, ERR_ABORTED, "ERR_ABORTED", "http://a.test/");
      EXPECT_TRUE(frame->loads.empty());
      handler->OnLoadError(launcher, frame, ERR_CONNECTION_REFUSED, "ERR_CONNECTION_REFUSED",
                           "http://127.0.0.1:1/<b>&");
      ASSERT_EQ(frame->loads.size(), 1u);
      EXPECT_EQ(frame->loads[0].url, "http://127.0.0.1:1/<b>&");
      EXPECT_NE(frame->loads[0].html.find("Failed to load URL http://127.0.0.1:1/&lt;b&gt;&amp; "
                                          "with error ERR_CONNECTION_REFUSED (-102)"),
                std::string::npos)
          << frame->loads[0].html;

      // Menus only where copy and paste make sense.
      const std::vector<std::pair<int, bool>> menuCases = {
          {CM_TYPEFLAG_NONE, false},
          {CM_TYPEFLAG_PAGE, false},
          {CM_TYPEFLAG_PAGE | CM_TYPEFLAG_LINK | CM_TYPEFLAG_MEDIA, false},
          {CM_TYPEFLAG_PAGE | CM_TYPEFLAG_SELECTION, true},
          {CM_TYPEFLAG_EDITABLE, true},
          {CM_TYPEFLAG_FRAME | CM_TYPEFLAG_SELECTION | CM_TYPEFLAG_EDITABLE, true},
      };
      for (const auto& [flags, kept] : menuCases) {
        CefRefPtr<MenuModel> model = new MenuModel();
        handler->OnBeforeContextMenu(launcher, frame, new MenuParams(flags), model);
        EXPECT_EQ(model->GetCount(), kept ? 2 : 0) << "flags " << flags;
      }

      EXPECT_TRUE(handler->OnDragEnter(launcher, nullptr, DRAG_OPERATION_COPY));
      EXPECT_FALSE(handler->OnKeyEvent(launcher, CefKeyEvent(), nullptr));
      EXPECT_FALSE(handler->OnBeforeBrowse(launcher, frame, nullptr, true));
    });

    // A real failed navigation ends on the failed address.
    const std::string refused = "http://127.0.0.1:1/refused";
    OnUi([&] { launcher->GetMainFrame()->LoadURL(refused); });
    EXPECT_TRUE(WaitForWindows([&](const std::vector<HeadlessWindowState>& windows) {
      return windows.size() == 1 && windows[0].url == refused;
    }));
    Handler()->CloseAllBrowsers();
  });
  EXPECT_EQ(CountLog("Shutting down!"), 1u);
}

TEST_F(ClientHandlerTest, PopupsOpenOnlyWebLinksInTheSystemAndNeverAWindow) {
  const fs::path record = folder / "opened";
  setenv("TESSARION_OPENER", TEST_SOURCE_DIR "/support/opener/recording-opener.sh", 1);
  setenv("OPENER_RECORD", record.c_str(), 1);
  Run([&] {
    WaitForLoadedLauncher();
    CefRefPtr<CefBrowser> launcher = LauncherBrowser();
    OnUi([&] { launcher->GetMainFrame()->LoadURL("korvan://launcher/popups.html"); });
    for (const char* refused :
         {"file:///etc/passwd", "korvan://launcher/launcher.html", "javascript:alert(1)"}) {
      EXPECT_TRUE(WaitForLog(std::string("Refused to open ") + refused)) << refused;
    }
    const std::vector<std::string> opened = {"https://tessarion.net/news?from=launcher",
                                             "http://example.com/a%20b"};
    EXPECT_TRUE(Eventually([&] { return OpenerCalls(record) == opened; })) << "opened: " << testing::PrintToString(OpenerCalls(record));
    EXPECT_EQ(cefengine::ListHeadlessWindows().size(), 1u);
    Handler()->CloseAllBrowsers();
  });
  unsetenv("TESSARION_OPENER");
  unsetenv("OPENER_RECORD");
}

}  // namespace
