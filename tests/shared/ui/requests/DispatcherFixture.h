// A dispatcher with every request family behind it, over a work directory, a recording opener
// and a packaged-pages stand-in, for tests that talk to it as the renderers do.
#ifndef TESTS_SHARED_UI_REQUESTS_DISPATCHERFIXTURE_H_
#define TESTS_SHARED_UI_REQUESTS_DISPATCHERFIXTURE_H_

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "RequestsFixture.h"
#include "shared/game/GameController.h"
#include "shared/game/GameControllerDelegate.h"
#include "shared/game/LaunchErrors.h"
#include "shared/ui/Analytics.h"
#include "shared/ui/AnalyticsRequests.h"
#include "shared/ui/FileInfoRequest.h"
#include "shared/ui/FileRequests.h"
#include "shared/ui/GameInstanceRequests.h"
#include "shared/ui/PreferencesRequests.h"
#include "shared/ui/RequestDispatcher.h"
#include "shared/ui/SystemInfoRequest.h"
#include "shared/ui/UIProvider.h"
#include "shared/ui/WindowRequests.h"

namespace uitest {

// Lets a GameController run without an application around it: requests to close the application or
// open the launcher window do nothing, and analytics are switched off.
class QuietDelegate : public GameControllerDelegate {
 public:
  QuietDelegate() : analytics(std::make_shared<Analytics>()) { analytics->enabled = false; }
  void CheckApplicationClose() override {}
  void CreateLauncherBrowser() override {}
  std::shared_ptr<Analytics> GetAnalytics() override { return analytics; }
  std::shared_ptr<Analytics> analytics;
};

// Packaged pages held in memory: an entry is copied as its text, a missing one fails as the
// real provider's does.
class MemoryUiProvider : public UIProvider {
 public:
  // Declines every request; the pages held here are reached through DownloadFile alone.
  bool OnRequest(scoped_refptr<CefResourceManager::Request>) override { return false; }
  // Success is an empty optional. A name without an entry gives CANT_ACCESS_FILE with the name as
  // its details, and nothing is written.
  boost::optional<LaunchError> DownloadFile(std::string name,
                                            boost::filesystem::path destination) override {
    auto found = entries.find(name);
    if (found == entries.end()) {
      return LaunchError(LaunchErrors::CANT_ACCESS_FILE).WithDetails(name);
    }
    testfiles::WriteFile(destination, found->second);
    return boost::none;
  }
  // Text by entry name. A test fills it before sending the request that copies an entry.
  std::map<std::string, std::string> entries;
};

// SetUp builds a default dispatcher; a test that needs a lock directory or another launch
// configuration can call Build itself.
class DispatcherTest : public RequestsTest {
 protected:
  void SetUp() override {
    RequestsTest::SetUp();
    openerRecord_ = root_ / "opened";
    // Points the opener at a script, with the file to record in given by OPENER_RECORD, so that no
    // real application opens. OPENER_EXIT is cleared so a value set by an earlier test can't carry
    // over.
    setenv("TESSARION_OPENER", (std::string(TEST_SOURCE_DIR) + "/support/opener/recording-opener.sh").c_str(), 1);
    setenv("OPENER_RECORD", openerRecord_.c_str(), 1);
    unsetenv("OPENER_EXIT");
    Build(boost::none, std::string("Demo"));
  }

  // The order matters. Flushing first lets queued tasks finish while the objects they point to
  // still exist. The dispatcher then goes, on the UI thread where it is used, before the
  // controller its game handler refers to. The base class comes last, because it stops the threads
  // needed for this.
  void TearDown() override {
    threads_->Flush(TID_IO);
    threads_->Flush(TID_FILE);
    threads_->Flush(TID_UI);
    OnUi([&] { dispatcher_.reset(); });
    controller_.reset();
    unsetenv("TESSARION_OPENER");
    unsetenv("OPENER_RECORD");
    RequestsTest::TearDown();
  }

  // Wires each request family to test doubles or to folders under the test's root. The systemInfo
  // and fileInfo handlers get the same lock directory.
  void Build(boost::optional<fs::path> lockDir, boost::optional<std::string> launchConfig) {
    launchConfig_ = launchConfig;
    analytics_ = std::make_shared<Analytics>();
    controller_ = GameController::Create(std::make_shared<QuietDelegate>(), workDir_);
    // A plain pointer for the tasks posted below. It doesn't keep the controller alive, which is
    // why TearDown flushes the IO thread before letting go of it.
    GameController* controller = controller_.get();
    RequestDispatcher::Handlers handlers;
    // Records the requested log window numbers instead of opening windows.
    handlers.windows =
        std::make_unique<WindowRequests>([this](int number) { logWindows_.push_back(number); });
    handlers.games = std::make_unique<GameInstanceRequests>(
        *controller_, [controller](CefRefPtr<CefBrowser> browser, int id) {
          // Registration is posted to the IO thread, so it may not have happened yet when Send
          // returns; a test that depends on it must flush TID_IO.
          CefPostTask(TID_IO, std::function<void()>(
                                  [controller, browser, id] { controller->RegisterLogListener(id, browser); }));
        });
    handlers.systemInfo = std::make_unique<SystemInfoRequest>(
        workDir_, lockDir, boost::none, analytics_, [this] {
          // The configuration is handed out once: with Demo set, the first call returns Demo and
          // clears it, and the next returns none.
          boost::optional<std::string> taken = launchConfig_;
          launchConfig_ = boost::none;
          return taken;
        });
    handlers.preferences = std::make_unique<PreferencesRequests>(workDir_);
    handlers.analytics = std::make_unique<AnalyticsRequests>(analytics_);
    handlers.files = std::make_unique<FileRequests>(nullptr, &uiProvider_);
    handlers.fileInfo = std::make_unique<FileInfoRequest>(workDir_, lockDir);
    dispatcher_ = std::make_unique<RequestDispatcher>(std::move(handlers));
  }

  // Sends |name| with the JSON array |arguments| from |browser|, as its renderer would.
  bool Send(CefRefPtr<CefBrowser> browser, const std::string& name,
            const std::string& arguments = "[]") {
    CefRefPtr<CefProcessMessage> message = CefProcessMessage::Create(name);
    CefRefPtr<CefListValue> list = Arguments(arguments);
    CefRefPtr<CefListValue> target = message->GetArgumentList();
    // The message owns its argument list, so the values are copied into it one by one at the same
    // index.
    for (size_t i = 0; i < list->GetSize(); ++i) target->SetValue(i, list->GetValue(i));
    bool handled = false;
    // Waits until the dispatcher has returned, so handled is final here, though work the request
    // started on other threads may still be going on.
    OnUi([&] { handled = dispatcher_->OnProcessMessageReceived(browser, message); });
    return handled;
  }

  fs::path openerRecord_;
  boost::optional<std::string> launchConfig_;
  std::shared_ptr<Analytics> analytics_;
  std::shared_ptr<GameController> controller_;
  MemoryUiProvider uiProvider_;
  std::vector<int> logWindows_;
  // Declared after the controller and the page provider its handlers point to, so it would also be
  // destroyed before them.
  std::unique_ptr<RequestDispatcher> dispatcher_;
};

}  // namespace uitest

#endif  // TESTS_SHARED_UI_REQUESTS_DISPATCHERFIXTURE_H_
