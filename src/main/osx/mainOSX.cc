/*
 * Starts the browser engine, runs its message loop until something quits it, then shuts the engine
 * down and releases what was held. Quit and reopen requests converge on one application object,
 * which forwards them to its delegate; the delegate acts on the browser windows and leaves the
 * loop alone. Desktop events come in through callbacks registered with the engine, signals through
 * a task posted to the UI thread. The delegate is attached by a task too, so a request handled
 * before that task has run is dropped.
 */
#include "main/osx/mainOSX.h"

#include <string>
#include <utility>

#include <boost/filesystem/path.hpp>
#include <boost/optional.hpp>

#include "include/base/cef_logging.h"
#include "include/cef_app.h"
#include "include/cef_platform_hooks.h"
#include "include/wrapper/cef_helpers.h"
#include "main/osx/LaunchConfiguration.h"
#include "main/osx/LauncherExports.h"
#include "main/osx/TerminationSignals.h"
#include "shared/io/Settings.h"
#include "shared/ui/ClientHandler.h"
#include "shared/ui/JavaInstallation.h"
#include "shared/ui/LauncherApp.h"
#include "shared/ui/LauncherAppBrowser.h"
#include "shared/ui/VersionInfo.h"

namespace fs = boost::filesystem;

SimpleApplication& SimpleApplication::SharedApplication() {
  // Allocated once and never deleted, so the reference stays valid through process exit; what the
  // object owns has to be released by hand, as RunLauncher does with the delegate.
  static SimpleApplication* application = new SimpleApplication();
  return *application;
}

void SimpleApplication::SendEvent(const std::function<void()>& event) {
  const bool wasHandling = handlingSendEvent_;
  handlingSendEvent_ = true;
  // The destructor puts the flag back even when the event throws. It restores the saved value, not
  // false, because of nesting: an event dispatched inside another leaves the flag true for the
  // outer one.
  struct Restore {
    SimpleApplication* application;
    bool value;
    ~Restore() { application->handlingSendEvent_ = value; }
  } restore{this, wasHandling};
  event();
}

void SimpleApplication::Terminate() {
  CEF_REQUIRE_UI_THREAD();
  if (delegate_) delegate_->TryToTerminateApplication();
}

void SimpleApplication::Reopen() {
  CEF_REQUIRE_UI_THREAD();
  if (delegate_) delegate_->ApplicationShouldHandleReopen(false);
}

void SimpleAppDelegate::CreateApplication() {
  CEF_REQUIRE_UI_THREAD();
  SimpleApplication& application = SimpleApplication::SharedApplication();
  // shared_from_this needs an existing shared_ptr owner, which is why RunLauncher builds the
  // delegate with make_shared.
  application.SetDelegate(shared_from_this());
  // The desktop's quit and dock click reach the application as events.
  cefengine::ApplicationDelegate events;
  events.terminate = [] {
    SimpleApplication& app = SimpleApplication::SharedApplication();
    app.SendEvent([&app] { app.Terminate(); });
  };
  events.reopen = [] {
    SimpleApplication& app = SimpleApplication::SharedApplication();
    app.SendEvent([&app] { app.Reopen(); });
  };
  cefengine::SetApplicationDelegate(std::move(events));
}

void SimpleAppDelegate::TryToTerminateApplication() {
  CEF_REQUIRE_UI_THREAD();
  if (ClientHandler* handler = ClientHandler::GetInstance()) handler->CloseAllBrowsers();
}

bool SimpleAppDelegate::ApplicationShouldHandleReopen(bool /*hasVisibleWindows*/) {
  CEF_REQUIRE_UI_THREAD();
  LOG(INFO) << "Reopen event triggered!";
  if (ClientHandler* handler = ClientHandler::GetInstance()) {
    LOG(INFO) << "Asking to focus browser window.";
    handler->CreateLauncherBrowser();
  }
  return false;
}

namespace {

boost::optional<fs::path> OptionalPath(const std::string& path) {
  if (path.empty()) return boost::none;
  return fs::path(path);
}

boost::optional<JavaInstallation> BundledJava(const std::string& javaExecutable) {
  if (javaExecutable.empty()) return boost::none;
  return JavaInstallation(JavaInstallation::BUNDLED, javaExecutable);
}

CefSettings LauncherSettings(const fs::path& workDir) {
  CefSettings settings;
  // The engine ignores command-line switches; FindLaunchConfig still gets argv separately.
  settings.command_line_args_disabled = true;
  settings.log_file = LauncherApp::GetLogLocation(workDir).string();
  settings.user_agent = LauncherApp::GetUserAgent();
  settings.log_severity = LOGSEVERITY_INFO;
  // What tests and the demo point the launcher at: the engine reads none of it itself.
  Settings::ApplyToEngineSettings(settings);
  return settings;
}

// The user's quit, as the desktop would send it, on the UI thread.
void PostTerminate() {
  // TerminationSignals calls this on its watcher thread, while Terminate requires the UI thread,
  // hence the posted task.
  CefPostTask(TID_UI, std::function<void()>([] {
                SimpleApplication& app = SimpleApplication::SharedApplication();
                app.SendEvent([&app] { app.Terminate(); });
              }));
}

}  // namespace

extern "C" void SetBootstrapVersionInfo(const std::string& name, const std::string& commit,
                                        const std::string& time) {
  VersionInfo::SetBootstrap(VersionInfo(name, commit, time));
}

extern "C" int RunLauncher(const std::string& workDir, const std::string& javaExecutable,
                           const std::string& lockDir, int argc, char** argv) {
  CefMainArgs mainArgs(argc, argv);
  CefRefPtr<LauncherAppBrowser> app =
      new LauncherAppBrowser(fs::path(workDir), OptionalPath(lockDir), BundledJava(javaExecutable),
                             FindLaunchConfig(argc, argv));
  SimpleApplication::SharedApplication();
  const CefSettings settings = LauncherSettings(fs::path(workDir));
  if (!CefInitialize(mainArgs, settings, app.get(), nullptr)) {
    LOG(ERROR) << "The browser engine could not be initialised; the launcher cannot start";
    return 1;
  }
  std::shared_ptr<SimpleAppDelegate> delegate = std::make_shared<SimpleAppDelegate>();
  // Runs once the loop below is pumping; the captured copy keeps the delegate alive until then.
  CefPostTask(TID_UI, std::function<void()>([delegate] { delegate->CreateApplication(); }));
  {
    // Set up after CefInitialize, since the callback posts to the engine's UI thread. The scope
    // closes after CefShutdown, so a SIGTERM during shutdown doesn't end the process halfway;
    // leaving it restores the old handlers and joins the watcher.
    TerminationSignals signals(PostTerminate);
    CefRunMessageLoop();
    CefShutdown();
  }
  cefengine::SetApplicationDelegate(cefengine::ApplicationDelegate());
  SimpleApplication::SharedApplication().SetDelegate(nullptr);
  delegate.reset();
  app = nullptr;
  return 0;
}
