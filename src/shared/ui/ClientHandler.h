#ifndef SHARED_UI_CLIENTHANDLER_H_
#define SHARED_UI_CLIENTHANDLER_H_

#include <list>
#include <memory>
#include <string>

#include <boost/filesystem/path.hpp>
#include <boost/optional.hpp>

#include "include/cef_client.h"
#include "include/cef_context_menu_handler.h"
#include "include/cef_display_handler.h"
#include "include/cef_drag_handler.h"
#include "include/cef_keyboard_handler.h"
#include "include/cef_life_span_handler.h"
#include "include/cef_load_handler.h"
#include "include/cef_request_context.h"
#include "include/cef_request_handler.h"
#include "include/wrapper/cef_resource_manager.h"
#include "shared/game/GameControllerDelegate.h"
#include "shared/ui/JavaInstallation.h"
#include "shared/ui/RequestDispatcher.h"

class Analytics;
class GameController;
class UIProvider;

// The browser process's one engine client: every launcher window and log window is made with
// it, so every event of every window arrives here. It owns the state the pages' requests work
// on. Made once, on the UI thread, when the engine's context is ready; it keeps itself alive
// until the application decides to shut down, and its game controller holds it after that.
class ClientHandler : public virtual CefClient,
                      public virtual CefLifeSpanHandler,
                      public virtual CefDisplayHandler,
                      public virtual CefLoadHandler,
                      public virtual CefKeyboardHandler,
                      public virtual CefRequestHandler,
                      public virtual CefContextMenuHandler,
                      public virtual CefDragHandler,
                      public GameControllerDelegate {
 public:
  ClientHandler(boost::filesystem::path workDir, boost::optional<boost::filesystem::path> lockDir,
                boost::optional<JavaInstallation> javaInstallation);
  ~ClientHandler() override;

  // Null before the engine's context is ready.
  static ClientHandler* GetInstance();

  CefRefPtr<CefContextMenuHandler> GetContextMenuHandler() override { return this; }
  CefRefPtr<CefDisplayHandler> GetDisplayHandler() override { return this; }
  CefRefPtr<CefDragHandler> GetDragHandler() override { return this; }
  CefRefPtr<CefKeyboardHandler> GetKeyboardHandler() override { return this; }
  CefRefPtr<CefLifeSpanHandler> GetLifeSpanHandler() override { return this; }
  CefRefPtr<CefLoadHandler> GetLoadHandler() override { return this; }
  CefRefPtr<CefRequestHandler> GetRequestHandler() override { return this; }

  // The pages' requests: see RequestDispatcher.
  bool OnProcessMessageReceived(CefRefPtr<CefBrowser> browser, CefProcessId source_process,
                                CefRefPtr<CefProcessMessage> message) override;
  // IO thread. Makes |browser| the receiver of the instance's log lines.
  void RegisterLogListener(CefRefPtr<CefBrowser> browser, int instanceId);
  // UI thread. Opens one more log window, on the log page for |number|.
  void CreateLogWindow(int number);

  // CefDisplayHandler
  void OnTitleChange(CefRefPtr<CefBrowser> browser, const CefString& title) override;
  bool OnConsoleMessage(CefRefPtr<CefBrowser> browser, const CefString& message,
                        const CefString& source, int line) override;

  // CefLifeSpanHandler
  void OnAfterCreated(CefRefPtr<CefBrowser> browser) override;
  bool DoClose(CefRefPtr<CefBrowser> browser) override;
  void OnBeforeClose(CefRefPtr<CefBrowser> browser) override;
  bool OnBeforePopup(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame,
                     const CefString& target_url, const CefString& target_frame_name,
                     cef_window_open_disposition_t target_disposition, bool user_gesture,
                     const CefPopupFeatures& popupFeatures, CefWindowInfo& windowInfo,
                     CefRefPtr<CefClient>& client, CefBrowserSettings& settings,
                     bool* no_javascript_access) override;

  // CefKeyboardHandler
  bool OnKeyEvent(CefRefPtr<CefBrowser> browser, const CefKeyEvent& event,
                  CefEventHandle os_event) override;

  // CefLoadHandler
  void OnLoadError(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame,
                   ErrorCode errorCode, const CefString& errorText,
                   const CefString& failedUrl) override;

  // CefRequestHandler
  ReturnValue OnBeforeResourceLoad(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame,
                                   CefRefPtr<CefRequest> request,
                                   CefRefPtr<CefRequestCallback> callback) override;
  CefRefPtr<CefResourceHandler> GetResourceHandler(CefRefPtr<CefBrowser> browser,
                                                   CefRefPtr<CefFrame> frame,
                                                   CefRefPtr<CefRequest> request) override;
  bool OnBeforeBrowse(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame,
                      CefRefPtr<CefRequest> request, bool is_redirect) override;
  bool OnOpenURLFromTab(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame,
                        const CefString& target_url, cef_window_open_disposition_t target_disposition,
                        bool user_gesture) override;

  // CefContextMenuHandler
  void OnBeforeContextMenu(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame,
                           CefRefPtr<CefContextMenuParams> params,
                           CefRefPtr<CefMenuModel> model) override;

  // CefDragHandler
  bool OnDragEnter(CefRefPtr<CefBrowser> browser, CefRefPtr<CefDragData> dragData,
                   DragOperationsMask mask) override;

  // GameControllerDelegate. CheckApplicationClose must run on the UI thread; the other two
  // may be called from any thread.
  void CheckApplicationClose() override;
  void CreateLauncherBrowser() override;
  std::shared_ptr<Analytics> GetAnalytics() override;

  // Asks every open window to close; any thread.
  void CloseAllBrowsers();

  // UI thread. Keeps |name| for the pages' next system information.
  void RequestLaunchConfig(std::string name);
  // UI thread. The name kept by RequestLaunchConfig, handed out once.
  boost::optional<std::string> TakeLaunchConfig();

  const boost::filesystem::path& GetWorkDir() const { return workDir; }
  const boost::optional<boost::filesystem::path>& GetLockDir() const { return lockDir; }
  const boost::optional<JavaInstallation>& GetJavaInstallation() const { return javaInstallation; }
  GameController& GetGameController() { return *gameController; }
  // Owned by the resource manager, which lives as long as this handler.
  UIProvider* GetUIProvider() const { return uiProvider; }
  CefRefPtr<CefRequestContext> GetLogRequestContext() const { return logRequestContext; }
  // UI thread. The open launcher window; null while only log windows are open.
  CefRefPtr<CefBrowser> GetLauncherBrowser() const { return launcherBrowser; }

 private:
  RequestDispatcher::Handlers MakeRequestHandlers();
  bool IsLogWindow(CefRefPtr<CefBrowser> browser) const;
  // Gives back the reference the constructor took, once.
  void GiveBackSelfReference();

  CefRefPtr<CefRequestContext> logRequestContext;
  const boost::filesystem::path workDir;
  const boost::optional<boost::filesystem::path> lockDir;
  // UI thread only, like launcherBrowser and the self-reference.
  std::list<CefRefPtr<CefBrowser>> browsers;
  CefRefPtr<CefBrowser> launcherBrowser;
  scoped_refptr<CefResourceManager> resourceManager;
  UIProvider* uiProvider = nullptr;
  std::shared_ptr<GameController> gameController;
  std::shared_ptr<Analytics> analytics;
  const boost::optional<JavaInstallation> javaInstallation;
  boost::optional<std::string> launchConfig;
  bool holdsSelfReference = false;
  // Made last: its handlers work on the members above.
  std::unique_ptr<RequestDispatcher> dispatcher;

  IMPLEMENT_REFCOUNTING(ClientHandler);
};

#endif  // SHARED_UI_CLIENTHANDLER_H_
