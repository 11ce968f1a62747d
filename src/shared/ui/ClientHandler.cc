/*
 * Joins the engine's window events, the pages' requests and the game controller in one object that
 * decides what is open and when the application ends. The constructor registers the korvan scheme,
 * the resource providers and the request dispatcher; from then on page messages go to the
 * dispatcher, resource loads to the resource manager and popup links to the system. OnAfterCreated
 * and OnBeforeClose keep the list of open windows, and CheckApplicationClose reads it to show,
 * hide or quit the application. Window state belongs to the UI thread, while resource loading and
 * log-listener registration run on the IO thread.
 */
#include "shared/ui/ClientHandler.h"

#include <utility>
#include <vector>

#include "include/base/cef_logging.h"
#include "include/cef_app.h"
#include "include/cef_browser.h"
#include "include/cef_origin_whitelist.h"
#include "include/cef_platform_hooks.h"
#include "include/cef_scheme.h"
#include "include/wrapper/cef_helpers.h"
#include "osx/io/OSXSystemUtils.h"
#include "shared/game/GameController.h"
#include "shared/ui/Analytics.h"
#include "shared/ui/AnalyticsRequests.h"
#include "shared/ui/ExternalLink.h"
#include "shared/ui/FileInfoRequest.h"
#include "shared/ui/FileRequests.h"
#include "shared/ui/GameInstanceRequests.h"
#include "shared/ui/KorvanSchemeHandlerFactory.h"
#include "shared/ui/LoadErrorPage.h"
#include "shared/ui/LocalVersionProvider.h"
#include "shared/ui/PreferencesRequests.h"
#include "shared/ui/RequestDispatcher.h"
#include "shared/ui/SystemInfoRequest.h"
#include "shared/ui/UIProvider.h"
#include "shared/ui/WindowRequests.h"

namespace fs = boost::filesystem;

namespace {

// Set by the constructor and cleared by the destructor; it holds no reference of its own, so it
// does not keep the handler alive.
ClientHandler* g_instance = nullptr;

const char kScheme[] = "korvan";
const char kLauncherOrigin[] = "korvan://launcher";
const char kVersionsUrl[] = "korvan://versions";
const char kLauncherUrl[] = "korvan://launcher/launcher.html";
const int kLauncherWidth = 600;
const int kLauncherHeight = 600;
const int kProviderOrder = 50;
// The window's number is appended, so number 7 gives an address ending in "token=7".
const char kLogWindowUrl[] = "korvan://launcher/log.html#!/log?token=";
const int kLogWindowWidth = 900;
const int kLogWindowHeight = 600;

// The sites the launcher pages may read across origins, subdomains included.
struct WhitelistEntry {
  const char* protocol;
  const char* domain;
};
const WhitelistEntry kWhitelist[] = {
    {"korvan", "versions"},
    {"http", "korvan.net"},
    {"https", "korvan.net"},
    {"http", "tessarion.net"},
    {"https", "tessarion.net"},
    {"https", "korvangroup.com"},
};

// Either bit is enough to keep the menu: selected text can be copied, and an editable field can
// take a paste.
const int kContextMenuOnSelectionOrField = CM_TYPEFLAG_SELECTION | CM_TYPEFLAG_EDITABLE;

// Opens what ExternalWebLink returns rather than the raw target; when it returns nothing, the
// target is only logged. The callers cancel the page's own popup or navigation in either case, so
// a refused link does nothing visible.
void OpenInSystem(const CefString& target) {
  const std::string url = target.ToString();
  if (boost::optional<std::string> link = ExternalWebLink(url)) {
    OpenURL(*link);
    return;
  }
  LOG(WARNING) << "Refused to open " << url << ": only web links leave the launcher";
}

// A shown window at the origin (placed when it is first shown), as the platform restores |type|.
CefWindowInfo NewWindowInfo(int width, int height, LauncherWindowType type) {
  CefWindowInfo windowInfo;
  windowInfo.x = 0;
  windowInfo.y = 0;
  windowInfo.width = width;
  windowInfo.height = height;
  windowInfo.hidden = false;
  LoadWindow(windowInfo, type);
  return windowInfo;
}

}  // namespace

ClientHandler::ClientHandler(fs::path workDir, boost::optional<fs::path> lockDir,
                             boost::optional<JavaInstallation> javaInstallation)
    : workDir(std::move(workDir)),
      lockDir(std::move(lockDir)),
      javaInstallation(std::move(javaInstallation)) {
  CEF_REQUIRE_UI_THREAD();
  g_instance = this;
  // The handler's own reference, given back at shutdown. It is taken before any smart pointer
  // touches |this|, because a count that rose and fell back to zero would delete the object while
  // it is being built.
  AddRef();
  holdsSelfReference = true;

  CefRegisterSchemeHandlerFactory(kScheme, "", new KorvanSchemeHandlerFactory());
  for (const WhitelistEntry& entry : kWhitelist) {
    CefAddCrossOriginWhitelistEntry(kLauncherOrigin, entry.protocol, entry.domain, true);
  }

  resourceManager = new CefResourceManager();
  uiProvider = UIProvider::Create(kLauncherOrigin);
  resourceManager->AddProvider(uiProvider, kProviderOrder, "local_launcher_ui");
  // |this->| is needed: the parameter of the same name was moved from in the initializer list.
  resourceManager->AddProvider(new LocalVersionProvider(kVersionsUrl, this->workDir / "versions"),
                               kProviderOrder, "installed_versions");

  // The controller's delegate is a counted reference to this handler: the handler owns the
  // controller and the controller keeps the handler, so neither goes while the process runs.
  CefRefPtr<ClientHandler> self(this);
  // The deleter does nothing, as a delete here would bypass the reference count; the |self| it
  // captured is what holds the handler, until the last owner of the pointer lets go.
  std::shared_ptr<GameControllerDelegate> delegate(
      static_cast<GameControllerDelegate*>(this), [self](GameControllerDelegate*) {});
  gameController = GameController::Create(std::move(delegate), this->workDir);
  analytics = std::make_shared<Analytics>();
  // Shares storage with the global context yet is a separate context object, so IsSame can tell a
  // log window from a launcher window.
  logRequestContext =
      CefRequestContext::CreateContext(CefRequestContext::GetGlobalContext(), nullptr);
  dispatcher = std::make_unique<RequestDispatcher>(MakeRequestHandlers());
}

// The handlers call back into this object only while a request is being dispatched, on the UI
// thread; what outlives the call (the log-listener task) holds a counted reference.
RequestDispatcher::Handlers ClientHandler::MakeRequestHandlers() {
  RequestDispatcher::Handlers handlers;
  handlers.windows =
      std::make_unique<WindowRequests>([this](int number) { CreateLogWindow(number); });
  handlers.games = std::make_unique<GameInstanceRequests>(
      *gameController, [this](CefRefPtr<CefBrowser> browser, int instanceId) {
        // Requests are dispatched on the UI thread but RegisterLogListener requires the IO thread,
        // so the work is posted and may run after the request has returned.
        CefPostTask(TID_IO, base::Bind(&ClientHandler::RegisterLogListener, this, browser,
                                       instanceId));
      });
  handlers.systemInfo = std::make_unique<SystemInfoRequest>(
      workDir, lockDir, javaInstallation, analytics, [this] { return TakeLaunchConfig(); });
  handlers.preferences = std::make_unique<PreferencesRequests>(workDir);
  handlers.analytics = std::make_unique<AnalyticsRequests>(analytics);
  handlers.files = std::make_unique<FileRequests>(resourceManager, uiProvider);
  handlers.fileInfo = std::make_unique<FileInfoRequest>(workDir, lockDir);
  return handlers;
}

ClientHandler::~ClientHandler() { g_instance = nullptr; }

ClientHandler* ClientHandler::GetInstance() { return g_instance; }

bool ClientHandler::OnProcessMessageReceived(CefRefPtr<CefBrowser> browser,
                                             CefProcessId /*source_process*/,
                                             CefRefPtr<CefProcessMessage> message) {
  CEF_REQUIRE_UI_THREAD();
  return dispatcher->OnProcessMessageReceived(browser, message);
}

void ClientHandler::RegisterLogListener(CefRefPtr<CefBrowser> browser, int instanceId) {
  CEF_REQUIRE_IO_THREAD();
  gameController->RegisterLogListener(instanceId, browser);
}

void ClientHandler::CreateLogWindow(int number) {
  CEF_REQUIRE_UI_THREAD();
  CefWindowInfo windowInfo = NewWindowInfo(kLogWindowWidth, kLogWindowHeight, WINDOW_LOG);
  // The window joins the list in OnAfterCreated, where its request context marks it a log window.
  CefBrowserHost::CreateBrowserSync(windowInfo, this, kLogWindowUrl + std::to_string(number),
                                    CefBrowserSettings(), logRequestContext);
}

void ClientHandler::OnTitleChange(CefRefPtr<CefBrowser> browser, const CefString& title) {
  CEF_REQUIRE_UI_THREAD();
  if (cefengine::HeadlessWindow* window =
          cefengine::HeadlessWindow::FromHandle(browser->GetHost()->GetWindowHandle())) {
    window->SetTitle(title.ToString());
  }
}

bool ClientHandler::OnConsoleMessage(CefRefPtr<CefBrowser> /*browser*/, const CefString& message,
                                     const CefString& /*source*/, int /*line*/) {
  CEF_REQUIRE_UI_THREAD();
  LOG(INFO) << message.ToString();
  // False leaves the engine's own console output in place.
  return false;
}

bool ClientHandler::OnBeforePopup(CefRefPtr<CefBrowser> /*browser*/, CefRefPtr<CefFrame> /*frame*/,
                                  const CefString& target_url,
                                  const CefString& /*target_frame_name*/,
                                  cef_window_open_disposition_t /*target_disposition*/,
                                  bool /*user_gesture*/,
                                  const CefPopupFeatures& /*popupFeatures*/,
                                  CefWindowInfo& /*windowInfo*/, CefRefPtr<CefClient>& /*client*/,
                                  CefBrowserSettings& /*settings*/,
                                  bool* /*no_javascript_access*/) {
  OpenInSystem(target_url);
  // True cancels the popup: a page gets no window of its own, only a hand-over to the system.
  return true;
}

bool ClientHandler::OnKeyEvent(CefRefPtr<CefBrowser> /*browser*/, const CefKeyEvent& /*event*/,
                               CefEventHandle /*os_event*/) {
  CEF_REQUIRE_UI_THREAD();
  return false;
}

void ClientHandler::OnLoadError(CefRefPtr<CefBrowser> /*browser*/, CefRefPtr<CefFrame> frame,
                                ErrorCode errorCode, const CefString& errorText,
                                const CefString& failedUrl) {
  CEF_REQUIRE_UI_THREAD();
  // A load superseded by a newer one is no failure to show.
  if (errorCode == ERR_ABORTED) return;
  // Loaded under the failed URL and into the frame that failed, so the other frames of the window
  // keep their content.
  frame->LoadString(LoadErrorPage(failedUrl.ToString(), errorText.ToString(), errorCode),
                    failedUrl);
}

ClientHandler::ReturnValue ClientHandler::OnBeforeResourceLoad(
    CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame, CefRefPtr<CefRequest> request,
    CefRefPtr<CefRequestCallback> callback) {
  CEF_REQUIRE_IO_THREAD();
  // The manager looks for a provider here, possibly finishing later through |callback|, and hands
  // out the resulting handler in GetResourceHandler; both calls must therefore go to the same
  // manager.
  return resourceManager->OnBeforeResourceLoad(browser, frame, request, callback);
}

CefRefPtr<CefResourceHandler> ClientHandler::GetResourceHandler(CefRefPtr<CefBrowser> browser,
                                                                CefRefPtr<CefFrame> frame,
                                                                CefRefPtr<CefRequest> request) {
  CEF_REQUIRE_IO_THREAD();
  return resourceManager->GetResourceHandler(browser, frame, request);
}

bool ClientHandler::OnBeforeBrowse(CefRefPtr<CefBrowser> /*browser*/,
                                   CefRefPtr<CefFrame> /*frame*/,
                                   CefRefPtr<CefRequest> /*request*/, bool /*is_redirect*/) {
  CEF_REQUIRE_UI_THREAD();
  return false;
}

bool ClientHandler::OnOpenURLFromTab(CefRefPtr<CefBrowser> /*browser*/,
                                     CefRefPtr<CefFrame> /*frame*/, const CefString& target_url,
                                     cef_window_open_disposition_t /*target_disposition*/,
                                     bool /*user_gesture*/) {
  CEF_REQUIRE_UI_THREAD();
  OpenInSystem(target_url);
  // True cancels the navigation the engine would have made, for instance for a middle click.
  return true;
}

void ClientHandler::OnBeforeContextMenu(CefRefPtr<CefBrowser> /*browser*/,
                                        CefRefPtr<CefFrame> /*frame*/,
                                        CefRefPtr<CefContextMenuParams> params,
                                        CefRefPtr<CefMenuModel> model) {
  CEF_REQUIRE_UI_THREAD();
  // Only copy and paste make sense in the launcher's pages.
  if ((params->GetTypeFlags() & kContextMenuOnSelectionOrField) == 0) model->Clear();
}

bool ClientHandler::OnDragEnter(CefRefPtr<CefBrowser> /*browser*/,
                                CefRefPtr<CefDragData> /*dragData*/,
                                DragOperationsMask /*mask*/) {
  CEF_REQUIRE_UI_THREAD();
  // True refuses the drag, so a file dropped on the window does not replace the page.
  return true;
}

// Goes by the request context given in CreateLogWindow; launcher windows are created without one
// and so use the global context.
bool ClientHandler::IsLogWindow(CefRefPtr<CefBrowser> browser) const {
  return logRequestContext->IsSame(browser->GetHost()->GetRequestContext());
}

void ClientHandler::OnAfterCreated(CefRefPtr<CefBrowser> browser) {
  CEF_REQUIRE_UI_THREAD();
  const bool isLog = IsLogWindow(browser);
  OnWindowLoaded(browser->GetHost(), isLog ? WINDOW_LOG : WINDOW_LAUNCHER);
  ShowApplication();
  browsers.push_back(browser);
  if (!isLog) launcherBrowser = browser;
}

bool ClientHandler::DoClose(CefRefPtr<CefBrowser> /*browser*/) {
  CEF_REQUIRE_UI_THREAD();
  // False lets the engine go on with the close, which then reaches OnBeforeClose.
  return false;
}

// The window leaves the list before CheckApplicationClose looks at what is left; in the reverse
// order the closing window would count as open and the application would be shown instead of
// hidden or quit. The launcher test comes before launcherBrowser is cleared, as it also decides
// under which type the window is saved.
void ClientHandler::OnBeforeClose(CefRefPtr<CefBrowser> browser) {
  CEF_REQUIRE_UI_THREAD();
  for (auto it = browsers.begin(); it != browsers.end(); ++it) {
    if ((*it)->IsSame(browser)) {
      browsers.erase(it);
      break;
    }
  }
  const bool isLauncher = launcherBrowser && launcherBrowser->IsSame(browser);
  SaveWindow(browser->GetHost(), isLauncher ? WINDOW_LAUNCHER : WINDOW_LOG);
  if (isLauncher) launcherBrowser = nullptr;
  gameController->OnBrowserClosed(browser);
  CheckApplicationClose();
}

// Three outcomes: with a window left, the application is shown; with none left and the controller
// ready to close, the loop is quit; with none left and the controller not ready, the application
// is hidden and stays alive. For example, closing the launcher with one log window open shows the
// application, and closing that log window then hides or quits it.
void ClientHandler::CheckApplicationClose() {
  CEF_REQUIRE_UI_THREAD();
  if (!browsers.empty()) {
    LOG(INFO) << "Showing launcher!";
    ShowApplication();
    return;
  }
  if (gameController->CanClose()) {
    LOG(INFO) << "Shutting down!";
    // The controller still holds this handler, so giving the reference back never ends it
    // while the loop is being quit.
    GiveBackSelfReference();
    CefQuitMessageLoop();
    return;
  }
  LOG(INFO) << "Hiding launcher!";
  HideApplication();
}

// The flag falls before Release, since Release may delete the object, and it keeps a second
// shutdown decision from releasing twice.
void ClientHandler::GiveBackSelfReference() {
  if (!holdsSelfReference) return;
  holdsSelfReference = false;
  Release();
}

// From another thread the call posts itself to the UI thread; the captured reference keeps the
// handler alive until the task has run.
void ClientHandler::CloseAllBrowsers() {
  if (!CefCurrentlyOn(TID_UI)) {
    CefRefPtr<ClientHandler> self(this);
    CefPostTask(TID_UI, std::function<void()>([self] { self->CloseAllBrowsers(); }));
    return;
  }
  // Each close ends in OnBeforeClose, which edits the list; a close may even finish at once.
  const std::vector<CefRefPtr<CefBrowser>> open(browsers.begin(), browsers.end());
  // False asks rather than forces, so a page's unload handler can still object.
  for (const CefRefPtr<CefBrowser>& browser : open) browser->GetHost()->CloseBrowser(false);
}

void ClientHandler::CreateLauncherBrowser() {
  if (!CefCurrentlyOn(TID_UI)) {
    CefRefPtr<ClientHandler> self(this);
    CefPostTask(TID_UI, std::function<void()>([self] { self->CreateLauncherBrowser(); }));
    return;
  }
  if (launcherBrowser) {
    LOG(INFO) << "Launcher is already open!";
    BringWindowToFront(launcherBrowser->GetHost());
    return;
  }
  LOG(INFO) << "Creating launcher window.";
  CefWindowInfo windowInfo = NewWindowInfo(kLauncherWidth, kLauncherHeight, WINDOW_LAUNCHER);
  // Creation is asynchronous: true only means that it was started, and launcherBrowser is set
  // later, in OnAfterCreated.
  if (!CefBrowserHost::CreateBrowser(windowInfo, this, kLauncherUrl, CefBrowserSettings(),
                                     nullptr)) {
    // With no window coming, a hidden launcher with nothing running would linger for ever.
    LOG(ERROR) << "Could not create the launcher window";
    CheckApplicationClose();
  }
}

std::shared_ptr<Analytics> ClientHandler::GetAnalytics() { return analytics; }

// A second request before the pages have asked replaces the first name.
void ClientHandler::RequestLaunchConfig(std::string name) {
  CEF_REQUIRE_UI_THREAD();
  launchConfig = std::move(name);
}

boost::optional<std::string> ClientHandler::TakeLaunchConfig() {
  CEF_REQUIRE_UI_THREAD();
  boost::optional<std::string> name = std::move(launchConfig);
  // A moved-from optional still counts as set, so without this line the next call would hand out a
  // leftover string.
  launchConfig = boost::none;
  return name;
}
