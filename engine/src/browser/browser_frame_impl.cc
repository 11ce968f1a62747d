/*
 * Passes frame calls on to the owning browser, each through a reference taken from Browser(), so a
 * call under way keeps the browser alive while Detach clears the field, and later calls do nothing
 * or return an empty value.
 */
#include "src/browser/browser_frame_impl.h"

#include "include/cef_v8.h"
#include "include/wrapper/cef_closure_task.h"
#include "src/browser/browser_host_impl.h"

namespace cefengine {

BrowserFrameImpl::BrowserFrameImpl(BrowserHostImpl* browser)
    : MainFrameBase(TID_UI), identifier_(browser->GetIdentifier()), browser_(browser) {}

void BrowserFrameImpl::Detach() {
  // Declared before the guard and so destroyed after it: the reference is dropped with lock_
  // already released, since dropping the last one would run the browser's destructor, which should
  // not happen under this lock.
  CefRefPtr<BrowserHostImpl> browser;
  std::lock_guard<std::mutex> guard(lock_);
  browser.swap(browser_);
}

CefRefPtr<BrowserHostImpl> BrowserFrameImpl::Browser() {
  std::lock_guard<std::mutex> guard(lock_);
  return browser_;
}

bool BrowserFrameImpl::IsValid() { return Browser() != nullptr; }

void BrowserFrameImpl::LoadURL(const CefString& url) {
  if (auto browser = Browser()) browser->Navigate(url.ToString(), PageNavigationKind::kOther);
}

void BrowserFrameImpl::LoadString(const CefString& string_val, const CefString& url) {
  if (auto browser = Browser()) browser->ShowHtml(string_val.ToString(), url.ToString());
}

void BrowserFrameImpl::ExecuteJavaScript(const CefString& code, const CefString& script_url,
                                         int start_line) {
  if (auto browser = Browser())
    browser->ExecuteJavaScript(code.ToString(), script_url.ToString(), start_line);
}

CefString BrowserFrameImpl::GetURL() {
  auto browser = Browser();
  return browser ? CefString(browser->GetMainFrameURL()) : CefString();
}

CefRefPtr<CefBrowser> BrowserFrameImpl::GetBrowser() { return Browser().get(); }

// Script contexts live in the renderer only.
CefRefPtr<CefV8Context> BrowserFrameImpl::GetV8Context() { return nullptr; }

}  // namespace cefengine
