/*
 * Runs a whole CEF browser process inside a gtest case while a second thread plays the user. Run
 * starts CEF and gives the calling thread to the message loop; the context-ready callback stores
 * the handler and starts the scenario thread. That thread reaches the UI thread through OnUi and
 * observes results by waiting on captured log lines or polling the window list. Log lines arrive
 * through a capture hook and are shared under logLock. Tests must set workDir, lockDir and
 * javaInstallation before calling Run, which reads them once.
 */
#include "LauncherSession.h"

#include <chrono>
#include <future>
#include <thread>
#include <vector>

#include <boost/filesystem/operations.hpp>

#include "include/test/cef_test_support.h"
#include "shared/ui/LauncherAppBrowser.h"

namespace fs = boost::filesystem;

namespace {

// One wait is half the session limit, so a single stuck wait fails with its own message before the
// session is cut off.
const auto kWaitLimit = std::chrono::seconds(60);
const int kSessionLimitMs = 120000;

// The launcher's own application object, telling the test when the handler exists.
class ScenarioApp : public LauncherAppBrowser {
 public:
  ScenarioApp(fs::path workDir, boost::optional<fs::path> lockDir,
              boost::optional<JavaInstallation> javaInstallation,
              boost::optional<std::string> launchConfig, std::function<void()> onReady)
      : LauncherAppBrowser(std::move(workDir), std::move(lockDir), std::move(javaInstallation),
                           std::move(launchConfig)),
        onReady(std::move(onReady)) {}

  void OnContextInitialized() override {
    // The base class goes first because onReady reads ClientHandler::GetInstance().
    LauncherAppBrowser::OnContextInitialized();
    onReady();
  }

 private:
  std::function<void()> onReady;
};

// A handler and its game controller hold each other, so neither ends with the session: the
// launcher's process keeps its one handler reachable (ClientHandler::GetInstance) until it
// exits. A test program runs several sessions and keeps each of their handlers reachable the
// same way, so that what the process keeps on purpose is not taken for lost memory.
void KeepForTheProcess(ClientHandler* handler) {
  // Only raw pointers are stored, with no reference added, so a test can still check the handler's
  // reference count.
  static auto* kept = new std::vector<ClientHandler*>();
  kept->push_back(handler);
}

}  // namespace

void LauncherSessionTest::SetUp() {
  folder = fs::temp_directory_path() / fs::unique_path("client-handler-%%%%-%%%%");
  workDir = folder / "work";
  fs::create_directories(workDir);
  settings.browser_subprocess_path = RENDERHOST;
  settings.log_file = (folder / "launcher_log.txt").string();
  settings.log_severity = LOGSEVERITY_INFO;
  settings.command_line_args_disabled = true;
  settings.window_frames_file = (folder / "frames").string();
  settings.clipboard_file = (folder / "clipboard").string();
  // The hook captures this, so TearDown has to clear it before the fixture and its log members are
  // destroyed.
  cefengine::SetLogCaptureForTesting(
      [this](cef_log_severity_t, const std::string& line) { Capture(line); });
}

void LauncherSessionTest::TearDown() {
  cefengine::SetLogCaptureForTesting(nullptr);
  boost::system::error_code ignored;
  // The error_code overload keeps a failed removal from throwing out of TearDown.
  fs::remove_all(folder, ignored);
}

void LauncherSessionTest::Capture(const std::string& line) {
  std::lock_guard<std::mutex> lock(logLock);
  logLines.push_back(line);
  logChanged.notify_all();
}

void LauncherSessionTest::Run(const std::function<void()>& scenario,
                              boost::optional<std::string> launchConfig) {
  std::thread user;
  CefRefPtr<ScenarioApp> app = new ScenarioApp(workDir, lockDir, javaInstallation, launchConfig, [&] {
    handler = ClientHandler::GetInstance();
    KeepForTheProcess(handler);
    user = std::thread([this, &scenario] {
      scenario();
      // A failed assertion may have returned before the scenario closed the launcher, so the loop
      // is ended here instead of running until the time limit.
      if (HasFailure()) CefQuitMessageLoop();
    });
  });
  static char program[] = "launcher_session_test";
  static char* argv[] = {program, nullptr};
  ASSERT_TRUE(CefInitialize(CefMainArgs(1, argv), settings, app.get(), nullptr));
  // Shared with the delayed task, which may still be queued when Run returns.
  auto timedOut = std::make_shared<std::atomic<bool>>(false);
  CefPostDelayedTask(TID_UI, std::function<void()>([timedOut] {
                       *timedOut = true;
                       CefQuitMessageLoop();
                     }),
                     kSessionLimitMs);
  CefRunMessageLoop();
  // Joined before CefShutdown, since the scenario may still be using the handler or its browsers.
  // The thread does not exist if the context never became ready.
  if (user.joinable()) user.join();
  CefShutdown();
  EXPECT_FALSE(*timedOut) << "the launcher did not quit; log:\n" << LogText();
}

// Must not be called on the UI thread: the wait would block the very thread that has to run the
// task. A timeout returns from this method only, so the caller carries on with the failure
// recorded.
void LauncherSessionTest::OnUi(const std::function<void()>& work) {
  // The task shares the promise, so it can still be fulfilled after a timed-out wait has returned.
  auto done = std::make_shared<std::promise<void>>();
  std::future<void> finished = done->get_future();
  ASSERT_TRUE(CefPostTask(TID_UI, std::function<void()>([work, done] {
                            work();
                            done->set_value();
                          })));
  ASSERT_EQ(finished.wait_for(kWaitLimit), std::future_status::ready);
}

ClientHandler* LauncherSessionTest::Handler() { return handler; }

// Counts matching lines over the whole log, including those from before the call. To wait for a
// second "Hiding launcher!", pass 2, because 1 is already met by the first.
bool LauncherSessionTest::WaitForLog(const std::string& text, size_t count) {
  std::unique_lock<std::mutex> lock(logLock);
  return logChanged.wait_for(lock, kWaitLimit, [&] {
    size_t found = 0;
    for (const std::string& line : logLines) found += line.find(text) != std::string::npos;
    return found >= count;
  });
}

// Looks once without waiting, so check for absence only after an event that would have come later.
size_t LauncherSessionTest::CountLog(const std::string& text) {
  std::lock_guard<std::mutex> lock(logLock);
  size_t found = 0;
  for (const std::string& line : logLines) found += line.find(text) != std::string::npos;
  return found;
}

std::string LauncherSessionTest::LogText() {
  std::lock_guard<std::mutex> lock(logLock);
  std::string text;
  for (const std::string& line : logLines) text += line + "\n";
  return text;
}

bool LauncherSessionTest::Eventually(const std::function<bool()>& condition) {
  // The deadline is tested only between calls, so a condition that is already true returns at
  // once, and one that blocks can overrun it.
  const auto deadline = std::chrono::steady_clock::now() + kWaitLimit;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

bool LauncherSessionTest::WaitForWindows(
    const std::function<bool(const std::vector<cefengine::HeadlessWindowState>&)>& condition) {
  // Each poll passes a fresh list, so a condition that saves results must overwrite them, not
  // append.
  return Eventually([&] { return condition(cefengine::ListHeadlessWindows()); });
}

std::vector<cefengine::HeadlessWindowState> LauncherSessionTest::WithTitle(
    const std::vector<cefengine::HeadlessWindowState>& windows, const std::string& title) {
  std::vector<cefengine::HeadlessWindowState> found;
  for (const auto& window : windows) {
    if (window.title == title) found.push_back(window);
  }
  return found;
}
