/*
 * Implements a browser that does nothing, so code that needs a CefBrowser can run without a real
 * one: commands are ignored, and the host and frame getters give null.
 */
#include "include/cef_browser.h"
#include "include/test/cef_test_support.h"

namespace cefengine {

CefRefPtr<CefBrowserHost> NoOpBrowser::GetHost() { return nullptr; }
bool NoOpBrowser::CanGoBack() { return false; }
void NoOpBrowser::GoBack() {}
bool NoOpBrowser::CanGoForward() { return false; }
void NoOpBrowser::GoForward() {}
bool NoOpBrowser::IsLoading() { return false; }
void NoOpBrowser::Reload() {}
void NoOpBrowser::ReloadIgnoreCache() {}
void NoOpBrowser::StopLoad() {}
int NoOpBrowser::GetIdentifier() { return 1; }
// Compares addresses, since GetIdentifier gives 1 for every instance.
bool NoOpBrowser::IsSame(CefRefPtr<CefBrowser> that) { return that.get() == this; }
bool NoOpBrowser::IsPopup() { return false; }
bool NoOpBrowser::HasDocument() { return true; }
CefRefPtr<CefFrame> NoOpBrowser::GetMainFrame() { return nullptr; }
CefRefPtr<CefFrame> NoOpBrowser::GetFocusedFrame() { return nullptr; }
CefRefPtr<CefFrame> NoOpBrowser::GetFrame(int64) { return nullptr; }
CefRefPtr<CefFrame> NoOpBrowser::GetFrame(const CefString&) { return nullptr; }
size_t NoOpBrowser::GetFrameCount() { return 0; }
// The vector is left as it was passed, not cleared.
void NoOpBrowser::GetFrameIdentifiers(std::vector<int64>&) {}
void NoOpBrowser::GetFrameNames(std::vector<CefString>&) {}
// Reports success although the message is dropped.
bool NoOpBrowser::SendProcessMessage(CefProcessId, CefRefPtr<CefProcessMessage>) { return true; }

}  // namespace cefengine
