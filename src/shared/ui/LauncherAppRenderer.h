#ifndef SHARED_UI_LAUNCHERAPPRENDERER_H_
#define SHARED_UI_LAUNCHERAPPRENDERER_H_

#include "include/cef_render_process_handler.h"
#include "shared/ui/ClientV8ExtensionHandler.h"
#include "shared/ui/LauncherApp.h"

// The application object of every renderer process: gives each page TSLauncher, keeps pages
// from stepping through the history, and routes the browser process's answers to the
// extension handler. Render thread.
class LauncherAppRenderer : public virtual LauncherApp, public virtual CefRenderProcessHandler {
 public:
  LauncherAppRenderer();
  ~LauncherAppRenderer() override;

  CefRefPtr<CefRenderProcessHandler> GetRenderProcessHandler() override;

  void OnWebKitInitialized() override;
  bool OnBeforeNavigation(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame,
                          CefRefPtr<CefRequest> request, NavigationType navigation_type,
                          bool is_redirect) override;
  bool OnProcessMessageReceived(CefRefPtr<CefBrowser> browser, CefProcessId source_process,
                                CefRefPtr<CefProcessMessage> message) override;
  void OnContextReleased(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame,
                         CefRefPtr<CefV8Context> context) override;

 private:
  CefRefPtr<ClientV8ExtensionHandler> extensionHandler_;

  IMPLEMENT_REFCOUNTING(LauncherAppRenderer);
};

#endif  // SHARED_UI_LAUNCHERAPPRENDERER_H_
