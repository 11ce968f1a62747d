#include "src/child/renderer_browser_impl.h"

#include "src/child/renderer_client.h"
#include "src/child/renderer_frame_impl.h"
#include "src/ipc/process_message_impl.h"
#include "src/ipc/wire_frames.h"

namespace cefengine {

RendererBrowserImpl::RendererBrowserImpl(int identifier) : identifier_(identifier) {
  main_frame_ = new RendererFrameImpl(this);
}

void RendererBrowserImpl::SetDocument(const std::string& url) {
  std::lock_guard<std::mutex> guard(lock_);
  url_ = url;
  has_document_ = true;
}

void RendererBrowserImpl::Detach() {
  std::lock_guard<std::mutex> guard(lock_);
  detached_ = true;
}

bool RendererBrowserImpl::IsDetached() {
  std::lock_guard<std::mutex> guard(lock_);
  return detached_;
}

void RendererBrowserImpl::GoBack() { PageNavigate(identifier_, GetURL(), PageNavigationKind::kBackForward); }

void RendererBrowserImpl::GoForward() {
  PageNavigate(identifier_, GetURL(), PageNavigationKind::kBackForward);
}

void RendererBrowserImpl::Reload() { PageNavigate(identifier_, GetURL(), PageNavigationKind::kReload); }

bool RendererBrowserImpl::IsSame(CefRefPtr<CefBrowser> that) {
  return that && that->GetIdentifier() == identifier_;
}

bool RendererBrowserImpl::HasDocument() {
  std::lock_guard<std::mutex> guard(lock_);
  return has_document_;
}

CefRefPtr<CefFrame> RendererBrowserImpl::GetMainFrame() { return main_frame_.get(); }

CefRefPtr<CefFrame> RendererBrowserImpl::GetFrame(int64 identifier) {
  return identifier == identifier_ ? main_frame_.get() : nullptr;
}

CefRefPtr<CefFrame> RendererBrowserImpl::GetFrame(const CefString& name) {
  return name.empty() ? main_frame_.get() : nullptr;
}

void RendererBrowserImpl::GetFrameIdentifiers(std::vector<int64>& identifiers) {
  identifiers.assign(1, identifier_);
}

void RendererBrowserImpl::GetFrameNames(std::vector<CefString>& names) {
  names.assign(1, CefString());
}

bool RendererBrowserImpl::SendProcessMessage(CefProcessId target_process,
                                             CefRefPtr<CefProcessMessage> message) {
  RendererClient* client = RendererClient::Get();
  if (target_process != PID_BROWSER || !client || IsDetached()) return false;
  CefRefPtr<CefListValue> frame = MakeProcessMessageFrame(kFrameProcessMessage, message);
  return frame && client->SendToBrowser(frame);
}

std::string RendererBrowserImpl::GetURL() {
  std::lock_guard<std::mutex> guard(lock_);
  return url_;
}

}  // namespace cefengine
