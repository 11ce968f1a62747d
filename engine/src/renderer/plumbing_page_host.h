// The page host of a real renderer: the plumbing's functions of page_link.h.
#ifndef CEF_SRC_RENDERER_PLUMBING_PAGE_HOST_H_
#define CEF_SRC_RENDERER_PLUMBING_PAGE_HOST_H_

#include "src/renderer/page_host.h"

namespace cefengine {

// Connects the page runtime to the plumbing through the PageHost interface. It has no fields, so
// one instance can serve all browsers of a runtime, told apart by the identifier passed in.
class PlumbingPageHost : public PageHost {
 public:
  CefRefPtr<CefRenderProcessHandler> GetHandler() override;
  // The result arrives through the callback, not as a return value.
  void Fetch(int browser_id, const std::string& url, const std::string& referrer_url,
             std::function<void(const PageFetchResult&)> done) override;
  void Navigate(int browser_id, const std::string& url, PageNavigationKind kind) override;
  void ConsoleMessage(int browser_id, const std::string& message, const std::string& source,
                      int line) override;
  void TitleChanged(int browser_id, const std::string& title) override;
  void LoadFinished(int browser_id, int http_status) override;
  void OpenPopup(int browser_id, const std::string& target_url,
                 const std::string& target_frame_name) override;
  void CloseBrowser(int browser_id) override;
  // The two arguments differ in kind: the source is an origin, the target a whole URL.
  bool IsCrossOriginAllowed(const std::string& source_origin,
                            const std::string& target_url) override;
};

}  // namespace cefengine

#endif  // CEF_SRC_RENDERER_PLUMBING_PAGE_HOST_H_
