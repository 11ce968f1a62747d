/*
 * Acts as the main frame of a renderer's browser and holds no document state of its own: id, URL
 * and validity are read from the browser. Navigation goes to PageNavigate, while local text and
 * scripts are posted to the render thread. Script work depends on hooks that may not be set, and
 * without them it does nothing.
 */
#include "src/child/renderer_frame_impl.h"

#include "include/cef_v8.h"
#include "include/wrapper/cef_closure_task.h"
#include "src/child/frame_script_hooks.h"
#include "src/child/page_link.h"
#include "src/child/renderer_browser_impl.h"
#include "src/child/renderer_client.h"

namespace cefengine {

RendererFrameImpl::RendererFrameImpl(RendererBrowserImpl* browser)
    : MainFrameBase(TID_RENDERER), browser_(browser) {}

bool RendererFrameImpl::IsValid() { return !browser_->IsDetached(); }

void RendererFrameImpl::LoadURL(const CefString& url) {
  PageNavigate(browser_->GetIdentifier(), url.ToString(), PageNavigationKind::kOther);
}

void RendererFrameImpl::LoadString(const CefString& string_val, const CefString& url) {
  PageDocument document;
  document.url = url.ToString();
  document.mime_type = "text/html";
  document.body = string_val.ToString();
  // The document is copied into the task, and the client is looked up when the task runs: if the
  // renderer has ended by then, Get() gives null and the text is dropped.
  CefPostTask(TID_RENDERER, std::function<void()>([document] {
                if (RendererClient* client = RendererClient::Get()) client->LoadLocalDocument(document);
              }));
}

void RendererFrameImpl::ExecuteJavaScript(const CefString& code, const CefString& script_url,
                                          int start_line) {
  // The task carries the id and not the frame, so it keeps no reference to either frame or
  // browser.
  int id = browser_->GetIdentifier();
  std::string text = code.ToString();
  std::string url = script_url.ToString();
  CefPostTask(TID_RENDERER, std::function<void()>([id, text, url, start_line] {
                if (GetFrameScriptHooks().execute) GetFrameScriptHooks().execute(id, text, url, start_line);
              }));
}

int64 RendererFrameImpl::GetIdentifier() { return browser_->GetIdentifier(); }

CefString RendererFrameImpl::GetURL() { return browser_->GetURL(); }

CefRefPtr<CefBrowser> RendererFrameImpl::GetBrowser() { return browser_; }

CefRefPtr<CefV8Context> RendererFrameImpl::GetV8Context() {
  if (!CefCurrentlyOn(TID_RENDERER) || !GetFrameScriptHooks().context_of) return nullptr;
  return GetFrameScriptHooks().context_of(browser_->GetIdentifier());
}

}  // namespace cefengine
