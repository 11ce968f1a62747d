// What the page runtime needs from its process: the plumbing to the browser process and the
// application's render-process handler. The renderer's plumbing provides the real one;
// in-process tests provide their own.
#ifndef CEF_SRC_RENDERER_PAGE_HOST_H_
#define CEF_SRC_RENDERER_PAGE_HOST_H_

#include <functional>
#include <string>

#include "include/cef_render_process_handler.h"
#include "src/child/page_link.h"

namespace cefengine {

class PageHost {
 public:
  virtual ~PageHost() = default;

  // Null when the application has no render-process handler.
  virtual CefRefPtr<CefRenderProcessHandler> GetHandler() = 0;

  // Results arrive later on the render thread, never inside the call.
  virtual void Fetch(int browser_id, const std::string& url, const std::string& referrer_url,
                     std::function<void(const PageFetchResult&)> done) = 0;
  virtual void Navigate(int browser_id, const std::string& url, PageNavigationKind kind) = 0;
  virtual void ConsoleMessage(int browser_id, const std::string& message,
                              const std::string& source, int line) = 0;
  virtual void TitleChanged(int browser_id, const std::string& title) = 0;
  virtual void LoadFinished(int browser_id, int http_status) = 0;
  virtual void OpenPopup(int browser_id, const std::string& target_url,
                         const std::string& target_frame_name) = 0;
  virtual void CloseBrowser(int browser_id) = 0;
  virtual bool IsCrossOriginAllowed(const std::string& source_origin,
                                    const std::string& target_url) = 0;
};

}  // namespace cefengine

#endif  // CEF_SRC_RENDERER_PAGE_HOST_H_
