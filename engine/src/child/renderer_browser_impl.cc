/*
 * Keeps the renderer's record of one browser: the URL it shows, whether a document was ever set,
 * and whether the browser went away. The three fields share one mutex, held only while they are
 * read or written. Navigation calls change none of them; they hand the id and a copy of the URL to
 * PageNavigate.
 */
#include "src/child/renderer_browser_impl.h"

#include "src/child/page_link.h"
#include "src/child/renderer_client.h"
#include "src/ipc/process_message_impl.h"
#include "src/ipc/wire_frames.h"

namespace cefengine {

RendererBrowserImpl::RendererBrowserImpl(int identifier) : SingleFrameBrowser(identifier) {
  SetMainFrame(new RendererFrameImpl(this));
}

void RendererBrowserImpl::SetDocument(const std::string& url) {
  std::lock_guard<std::mutex> guard(lock_);
  url_ = url;
  has_document_ = true;
}

// Nothing sets the flag back, so the frame stays invalid from here on.
void RendererBrowserImpl::Detach() {
  std::lock_guard<std::mutex> guard(lock_);
  detached_ = true;
}

bool RendererBrowserImpl::IsDetached() {
  std::lock_guard<std::mutex> guard(lock_);
  return detached_;
}

void RendererBrowserImpl::GoBack() {
  PageNavigate(GetIdentifier(), GetURL(), PageNavigationKind::kBackForward);
}

void RendererBrowserImpl::GoForward() {
  PageNavigate(GetIdentifier(), GetURL(), PageNavigationKind::kBackForward);
}

void RendererBrowserImpl::Reload() {
  PageNavigate(GetIdentifier(), GetURL(), PageNavigationKind::kReload);
}

bool RendererBrowserImpl::HasDocument() {
  std::lock_guard<std::mutex> guard(lock_);
  return has_document_;
}

bool RendererBrowserImpl::SendProcessMessage(CefProcessId target_process,
                                             CefRefPtr<CefProcessMessage> message) {
  // IsDetached has released the lock before the send starts, so sending never blocks readers of
  // the URL.
  if (target_process != PID_BROWSER || IsDetached()) return false;
  return RendererClient::SendProcessMessageToBrowserFromAnyThread(message);
}

std::string RendererBrowserImpl::GetURL() {
  std::lock_guard<std::mutex> guard(lock_);
  return url_;
}

}  // namespace cefengine
