/*
 * Forwards the page host's calls to the plumbing's free functions with their arguments unchanged.
 * It keeps no state between calls, so the integer browser identifier is what ties a call to its
 * browser. GetHandler and IsCrossOriginAllowed return the plumbing's answer directly, while Fetch
 * hands over a callback for its result.
 */
#include "src/renderer/plumbing_page_host.h"

#include "src/renderer/page_runtime_factory.h"

namespace cefengine {

CefRefPtr<CefRenderProcessHandler> PlumbingPageHost::GetHandler() {
  // Asked anew on each call instead of cached; null when the application has no handler, so
  // callers must check.
  return PageRuntimeRenderProcessHandler();
}

void PlumbingPageHost::Fetch(int browser_id, const std::string& url,
                             const std::string& referrer_url,
                             std::function<void(const PageFetchResult&)> done) {
  // The callback is moved on, so this object holds nothing of a pending fetch.
  PageFetch(browser_id, url, referrer_url, std::move(done));
}

void PlumbingPageHost::Navigate(int browser_id, const std::string& url, PageNavigationKind kind) {
  PageNavigate(browser_id, url, kind);
}

void PlumbingPageHost::ConsoleMessage(int browser_id, const std::string& message,
                                      const std::string& source, int line) {
  PageConsoleMessage(browser_id, message, source, line);
}

void PlumbingPageHost::TitleChanged(int browser_id, const std::string& title) {
  PageTitleChanged(browser_id, title);
}

void PlumbingPageHost::LoadFinished(int browser_id, int http_status) {
  PageLoadFinished(browser_id, http_status);
}

void PlumbingPageHost::OpenPopup(int browser_id, const std::string& target_url,
                                 const std::string& target_frame_name) {
  PageOpenPopup(browser_id, target_url, target_frame_name);
}

void PlumbingPageHost::CloseBrowser(int browser_id) { PageCloseBrowser(browser_id); }

bool PlumbingPageHost::IsCrossOriginAllowed(const std::string& source_origin,
                                            const std::string& target_url) {
  return PageIsCrossOriginAllowed(source_origin, target_url);
}

}  // namespace cefengine
