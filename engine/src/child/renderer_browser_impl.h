// A browser as its renderer process sees it: one main frame, messages to the browser process.
#ifndef CEF_SRC_CHILD_RENDERER_BROWSER_IMPL_H_
#define CEF_SRC_CHILD_RENDERER_BROWSER_IMPL_H_

#include <mutex>
#include <string>

#include "include/cef_browser.h"
#include "src/browser/single_frame_browser.h"
#include "src/child/renderer_frame_impl.h"

namespace cefengine {

class RendererBrowserImpl : public SingleFrameBrowser {
 public:
  explicit RendererBrowserImpl(int identifier);

  // Render thread: the document the frame now shows.
  void SetDocument(const std::string& url);
  // The browser went away: frames become invalid.
  void Detach();
  bool IsDetached();

  CefRefPtr<CefBrowserHost> GetHost() override { return nullptr; }
  bool CanGoBack() override { return false; }
  void GoBack() override;
  bool CanGoForward() override { return false; }
  void GoForward() override;
  bool IsLoading() override { return false; }
  void Reload() override;
  void ReloadIgnoreCache() override { Reload(); }
  void StopLoad() override {}
  bool HasDocument() override;
  bool SendProcessMessage(CefProcessId target_process,
                          CefRefPtr<CefProcessMessage> message) override;

  std::string GetURL();

 private:
  std::mutex lock_;
  std::string url_;
  bool has_document_ = false;
  bool detached_ = false;

  IMPLEMENT_REFCOUNTING(RendererBrowserImpl);
};

}  // namespace cefengine

#endif  // CEF_SRC_CHILD_RENDERER_BROWSER_IMPL_H_
