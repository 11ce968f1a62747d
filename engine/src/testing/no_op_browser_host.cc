/*
 * Implements a browser host that ignores every command and has no browser, client or request
 * context to give, so callers must cope with null from those getters.
 */
#include "include/cef_browser.h"
#include "include/cef_client.h"
#include "include/test/cef_test_support.h"

namespace cefengine {

CefRefPtr<CefBrowser> NoOpBrowserHost::GetBrowser() { return nullptr; }
void NoOpBrowserHost::CloseBrowser(bool) {}
void NoOpBrowserHost::SetFocus(bool) {}
CefWindowHandle NoOpBrowserHost::GetWindowHandle() { return CefWindowHandle(); }
CefWindowHandle NoOpBrowserHost::GetOpenerWindowHandle() { return CefWindowHandle(); }
CefRefPtr<CefClient> NoOpBrowserHost::GetClient() { return nullptr; }
CefRefPtr<CefRequestContext> NoOpBrowserHost::GetRequestContext() { return nullptr; }
// Stays 0 whatever SetZoomLevel was given.
double NoOpBrowserHost::GetZoomLevel() { return 0; }
void NoOpBrowserHost::SetZoomLevel(double) {}
// The callback is dropped without being called, so code that waits for the dialog's result gets
// none.
void NoOpBrowserHost::RunFileDialog(FileDialogMode, const CefString&, const CefString&,
                                    const std::vector<CefString>&, int,
                                    CefRefPtr<CefRunFileDialogCallback>) {}
void NoOpBrowserHost::StartDownload(const CefString&) {}
void NoOpBrowserHost::Print() {}
void NoOpBrowserHost::Find(int, const CefString&, bool, bool, bool) {}
void NoOpBrowserHost::StopFinding(bool) {}
void NoOpBrowserHost::WasHidden(bool) {}
void NoOpBrowserHost::NotifyMoveOrResizeStarted() {}
void NoOpBrowserHost::SendKeyEvent(const CefKeyEvent&) {}

}  // namespace cefengine
