/*
 * Builds the launcher's request handlers around a game controller and runs a test scenario against
 * them. The constructor points the environment at the loopback store and the recording opener,
 * then Run has Build create the handlers on the UI thread, routes the session's messages through
 * Forward, and takes everything down in a fixed order once the scenario returns. What the handlers
 * report is gathered in the game end counter and the list of log windows, and packaged pages are
 * read from a map. Each of these has a lock, because the scenario and the engine's threads use
 * them at the same time.
 */
#include "HostedBridge.h"

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <future>

#include <boost/filesystem.hpp>

#include "include/cef_task.h"
#include "include/wrapper/cef_closure_task.h"
#include "shared/game/GameControllerDelegate.h"
#include "shared/game/LaunchErrors.h"
#include "shared/ui/Analytics.h"
#include "shared/ui/AnalyticsRequests.h"
#include "shared/ui/FileInfoRequest.h"
#include "shared/ui/FileRequests.h"
#include "shared/ui/GameInstanceRequests.h"
#include "shared/ui/PreferencesRequests.h"
#include "shared/ui/SystemInfoRequest.h"
#include "shared/ui/UIProvider.h"
#include "shared/ui/WindowRequests.h"
#include "support/files/TestFiles.h"

namespace fs = boost::filesystem;

// Shared by the bridge and the controller's delegate, so either may go first.
class HostedBridge::EndCounter {
 public:
  void Add() {
    {
      std::lock_guard<std::mutex> hold(lock_);
      ++count_;
    }
    changed_.notify_all();
  }
  // The count never goes down, so |count| is a total since construction: after one end, waiting
  // for a second game means passing 2. Ends that came before the call are seen at once, because
  // the condition is checked before sleeping.
  bool WaitFor(int count, int timeoutMs) {
    std::unique_lock<std::mutex> hold(lock_);
    return changed_.wait_for(hold, std::chrono::milliseconds(timeoutMs),
                             [&] { return count_ >= count; });
  }

 private:
  std::mutex lock_;
  std::condition_variable changed_;
  int count_ = 0;
};

class HostedBridge::Delegate : public GameControllerDelegate {
 public:
  explicit Delegate(std::shared_ptr<EndCounter> gameEnds)
      : gameEnds_(std::move(gameEnds)), analytics_(std::make_shared<Analytics>()) {
    analytics_->enabled = false;
  }
  // The controller reports through either this or the call below, and both count as an end.
  void CheckApplicationClose() override { gameEnds_->Add(); }
  void CreateLauncherBrowser() override { gameEnds_->Add(); }
  std::shared_ptr<Analytics> GetAnalytics() override { return analytics_; }

 private:
  std::shared_ptr<EndCounter> gameEnds_;
  std::shared_ptr<Analytics> analytics_;
};

// Packaged pages held in memory; a missing entry fails as the real provider's does.
class HostedBridge::Pages : public UIProvider {
 public:
  // Declines every request; these pages serve only DownloadFile.
  bool OnRequest(scoped_refptr<CefResourceManager::Request>) override { return false; }
  boost::optional<LaunchError> DownloadFile(std::string name, fs::path destination) override {
    std::string content;
    {
      // Held just for the lookup and copy, so writing the file doesn't block Add.
      std::lock_guard<std::mutex> hold(lock_);
      auto found = entries_.find(name);
      if (found == entries_.end()) {
        return LaunchError(LaunchErrors::CANT_ACCESS_FILE).WithDetails(name);
      }
      content = found->second;
    }
    testfiles::WriteFile(destination, content);
    return boost::none;
  }
  void Add(const std::string& name, const std::string& content) {
    std::lock_guard<std::mutex> hold(lock_);
    entries_[name] = content;
  }

 private:
  std::mutex lock_;
  std::map<std::string, std::string> entries_;
};

// The session comes first because the other paths lie in its folder.
HostedBridge::HostedBridge()
    : workDir_(fs::path(session_.folder()) / "work"),
      openerRecord_(fs::path(session_.folder()) / "opened"),
      store_(std::make_unique<test::TestHttpServer>(fs::path(session_.folder()) / "store")),
      gameEnds_(std::make_shared<EndCounter>()),
      pages_(std::make_unique<Pages>()) {
  fs::create_directories(workDir_);
  fs::create_directories(store_->Root());
  // Started before its addresses are handed out below.
  store_->Start();
  setenv("TESSARION_LIBRARY_BASE_URL", store_->Url("/libraries/").c_str(), 1);
  setenv("TESSARION_VERSIONS_BASE_URL", store_->Url("/versions/").c_str(), 1);
  setenv("TESSARION_ASSET_INDEX_BASE_URL", store_->Url("/indexes/").c_str(), 1);
  setenv("TESSARION_ASSET_OBJECTS_BASE_URL", store_->Url("/objects/").c_str(), 1);
  setenv("TESSARION_OPENER",
         (std::string(TEST_SOURCE_DIR) + "/support/opener/recording-opener.sh").c_str(), 1);
  setenv("OPENER_RECORD", openerRecord_.c_str(), 1);
  // A status left in the environment would make the opener fail in every scenario.
  unsetenv("OPENER_EXIT");
}

HostedBridge::~HostedBridge() {
  store_->Stop();
  unsetenv("TESSARION_OPENER");
  unsetenv("OPENER_RECORD");
}

// Must not be called on the UI thread, which would then wait for a task that only it can run. The
// promise is shared because std::function needs a copyable callable and a promise can't be copied.
// Since the call waits, |work| may refer to the caller's locals.
void HostedBridge::OnUi(const std::function<void()>& work) {
  auto done = std::make_shared<std::promise<void>>();
  std::future<void> finished = done->get_future();
  CefPostTask(TID_UI, std::function<void()>([work, done] {
                work();
                done->set_value();
              }));
  finished.wait();
}

void HostedBridge::Build() {
  controller_ = GameController::Create(std::make_shared<Delegate>(gameEnds_), workDir_);
  std::shared_ptr<GameController> controller = controller_;
  RequestDispatcher::Handlers handlers;
  // Records the number instead of opening a window; LogWindows() hands the list to the scenario.
  handlers.windows = std::make_unique<WindowRequests>([this](int number) {
    std::lock_guard<std::mutex> hold(lock_);
    logWindows_.push_back(number);
  });
  handlers.games = std::make_unique<GameInstanceRequests>(
      *controller_, [controller](CefRefPtr<CefBrowser> browser, int id) {
        // Moves the registration to the IO thread. The task owns a reference to the controller, so
        // it stays valid even if it runs late.
        CefPostTask(TID_IO, std::function<void()>(
                                [controller, browser, id] { controller->RegisterLogListener(id, browser); }));
      });
  auto analytics = std::make_shared<Analytics>();
  handlers.systemInfo = std::make_unique<SystemInfoRequest>(
      workDir_, boost::none, boost::none, analytics, [] { return boost::optional<std::string>(); });
  handlers.preferences = std::make_unique<PreferencesRequests>(workDir_);
  handlers.analytics = std::make_unique<AnalyticsRequests>(analytics);
  // The handler gets a plain pointer, so pages_ has to outlive dispatcher_.
  handlers.files = std::make_unique<FileRequests>(nullptr, pages_.get());
  handlers.fileInfo = std::make_unique<FileInfoRequest>(workDir_, boost::none);
  dispatcher_ = std::make_unique<RequestDispatcher>(std::move(handlers));
}

void HostedBridge::Forward(CefRefPtr<CefBrowser> browser, CefRefPtr<CefProcessMessage> message) {
  // The page's marks are not preferences: those are JSON objects in every test.
  if (message->GetName().ToString() == "write_preferences" &&
      message->GetArgumentList()->GetString(0).ToString().rfind("{", 0) != 0) {
    // Searching back from position 0 matches only at the very start, so "{}" is passed on while a
    // mark such as "done" ends here.
    return;
  }
  // There is no dispatcher outside a run, and a message arriving then is dropped.
  if (dispatcher_) dispatcher_->OnProcessMessageReceived(browser, message);
}

bool HostedBridge::Run(const std::function<void(HostedBridge&)>& scenario) {
  return session_.Run([this, &scenario](bridgetest::BridgeSession& session) {
    // Finished before the hooks are set, so no message meets a half-built dispatcher.
    OnUi([this] { Build(); });
    session.OnRequest([this](CefRefPtr<CefBrowser> browser, CefRefPtr<CefProcessMessage> message) {
      Forward(browser, message);
    });
    std::shared_ptr<GameController> controller = controller_;
    session.OnClose([controller](CefRefPtr<CefBrowser> browser) { controller->OnBrowserClosed(browser); });
    scenario(*this);
    // The hooks go first so that no new message comes in while the handlers are taken down.
    // Clearing the close hook also drops its reference to the controller.
    session.OnRequest(nullptr);
    session.OnClose(nullptr);
    // Messages are handled on the UI thread, so destroying the dispatcher there can't cut into one
    // being handled.
    OnUi([this] { dispatcher_.reset(); });
    // Whatever the controller posted to the IO thread runs before it goes.
    auto flushed = std::make_shared<std::promise<void>>();
    std::future<void> done = flushed->get_future();
    // Tasks on a thread run in the order they were posted, so once this empty one has run, those
    // posted before it are through.
    CefPostTask(TID_IO, std::function<void()>([flushed] { flushed->set_value(); }));
    done.wait();
    controller_.reset();
  });
}

void HostedBridge::Package(const std::string& name, const std::string& content) {
  pages_->Add(name, content);
}

bool HostedBridge::WaitForGameEnds(int count, int timeoutMs) {
  return gameEnds_->WaitFor(count, timeoutMs);
}

std::vector<std::string> HostedBridge::Opened() const {
  std::vector<std::string> opened;
  std::string record = testfiles::ReadFile(openerRecord_);
  size_t start = 0;
  // A line counts only once its newline is written, so a call still being recorded is left out.
  for (size_t end; (end = record.find('\n', start)) != std::string::npos; start = end + 1) {
    std::string call = record.substr(start, end - start);
    for (char& c : call) {
      if (c == '\0') c = ' ';
    }
    // The last character is the final argument's NUL, by now a space. Arguments "a" and "b" thus
    // come back as "a b", without the trailing space.
    opened.push_back(call.empty() ? call : call.substr(0, call.size() - 1));
  }
  return opened;
}

// Returns a copy, as the handler may append while the caller reads.
std::vector<int> HostedBridge::LogWindows() {
  std::lock_guard<std::mutex> hold(lock_);
  return logWindows_;
}
