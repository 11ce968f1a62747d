// The seam between a renderer's plumbing (documents and requests through the browser process)
// and its page runtime (scripts of the documents).
#ifndef CEF_SRC_CHILD_PAGE_LINK_H_
#define CEF_SRC_CHILD_PAGE_LINK_H_

#include <functional>
#include <string>

#include "include/cef_browser.h"

namespace cefengine {

struct PageDocument {
  std::string url;
  std::string mime_type;
  std::string body;
  int http_status = 200;
};

struct PageFetchResult {
  int error_code = 0;  // 0 or a cef_errorcode_t
  int http_status = 0;
  std::string status_text;
  std::string mime_type;
  std::string body;
  std::string url;  // where the answer came from, after redirects; empty when unknown
};

enum class PageNavigationKind { kLink, kBackForward, kReload, kFormSubmitted, kOther };

// Implemented by the page runtime; every call on the renderer process's render thread.
class PageRuntime {
 public:
  virtual ~PageRuntime() = default;
  // A new main-frame document replaces the current one (old contexts released first).
  virtual void LoadDocument(CefRefPtr<CefBrowser> browser, const PageDocument& document) = 0;
  // The browser is going away: release its contexts before OnBrowserDestroyed is called.
  virtual void CloseDocuments(CefRefPtr<CefBrowser> browser) = 0;
};

// Defined in engine_renderer. The plumbing calls it once on the render thread after
// OnWebKitInitialized, and uses the runtime for every browser of the process.
PageRuntime* CreatePageRuntime();

// Implemented by the plumbing, called by the runtime on the render thread. Results arrive later
// on the render thread, never inside the call.
// Loads a URL through the browser process's loading path (request handler, resource handler,
// scheme factory, network), as navigations do.
void PageFetch(int browser_id, const std::string& url, const std::string& referrer_url,
               std::function<void(const PageFetchResult&)> done);
// Navigates the main frame; the runtime has already asked OnBeforeNavigation. The new document
// comes back through PageRuntime::LoadDocument.
void PageNavigate(int browser_id, const std::string& url, PageNavigationKind kind);
void PageConsoleMessage(int browser_id, const std::string& message, const std::string& source,
                        int line);
void PageTitleChanged(int browser_id, const std::string& title);
void PageLoadFinished(int browser_id, int http_status);
void PageOpenPopup(int browser_id, const std::string& target_url,
                   const std::string& target_frame_name);
void PageCloseBrowser(int browser_id);
// The cross-origin whitelist as the browser process registered it.
bool PageIsCrossOriginAllowed(const std::string& source_origin, const std::string& target_url);

}  // namespace cefengine

#endif  // CEF_SRC_CHILD_PAGE_LINK_H_
