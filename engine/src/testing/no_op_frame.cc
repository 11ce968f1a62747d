/*
 * Implements a frame that ignores editing, loading and script calls and claims to be a valid,
 * focused main frame. Its one piece of state is the URL given at construction.
 */
#include "include/cef_browser.h"
#include "include/cef_v8.h"
#include "include/test/cef_test_support.h"

namespace cefengine {

NoOpFrame::NoOpFrame(std::string url) : url_(std::move(url)) {}

bool NoOpFrame::IsValid() { return true; }
void NoOpFrame::Undo() {}
void NoOpFrame::Redo() {}
void NoOpFrame::Cut() {}
void NoOpFrame::Copy() {}
void NoOpFrame::Paste() {}
void NoOpFrame::Delete() {}
void NoOpFrame::SelectAll() {}
void NoOpFrame::ViewSource() {}
// The visitor is never called, here or in GetText, so a test must not wait for it.
void NoOpFrame::GetSource(CefRefPtr<CefStringVisitor>) {}
void NoOpFrame::GetText(CefRefPtr<CefStringVisitor>) {}
void NoOpFrame::LoadRequest(CefRefPtr<CefRequest>) {}
void NoOpFrame::LoadURL(const CefString&) {}
void NoOpFrame::LoadString(const CefString&, const CefString&) {}
void NoOpFrame::ExecuteJavaScript(const CefString&, const CefString&, int) {}
bool NoOpFrame::IsMain() { return true; }
bool NoOpFrame::IsFocused() { return true; }
CefString NoOpFrame::GetName() { return CefString(); }
int64 NoOpFrame::GetIdentifier() { return 1; }
CefRefPtr<CefFrame> NoOpFrame::GetParent() { return nullptr; }
// Still the constructor's URL after LoadURL or LoadRequest, as those do nothing.
CefString NoOpFrame::GetURL() { return url_; }
CefRefPtr<CefBrowser> NoOpFrame::GetBrowser() { return nullptr; }
CefRefPtr<CefV8Context> NoOpFrame::GetV8Context() { return nullptr; }

}  // namespace cefengine
