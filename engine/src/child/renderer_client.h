// The engine in a renderer process: its socket to the browser process, its one browser, the
// application's render-process handler and the page runtime.
#ifndef CEF_SRC_CHILD_RENDERER_CLIENT_H_
#define CEF_SRC_CHILD_RENDERER_CLIENT_H_

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "include/cef_app.h"
#include "src/child/page_link.h"
#include "src/child/renderer_browser_impl.h"
#include "src/ipc/message_channel.h"
#include "src/resources/origin_whitelist.h"

namespace cefengine {

class RendererClient {
 public:
  // The process's client while RunRenderer runs; null otherwise.
  static RendererClient* Get();

  // Runs the renderer on the calling thread (which becomes the render thread) until the
  // browser process closes it or goes away. Returns the exit code.
  static int RunRenderer(CefRefPtr<CefApp> application, int socket_fd);

  // Render thread; false once the browser process is gone.
  bool SendToBrowser(CefRefPtr<CefListValue> frame);
  // Any thread, also while the renderer ends or after it has; false once the browser process
  // is gone or the renderer has ended.
  static bool SendToBrowserFromAnyThread(CefRefPtr<CefListValue> frame);
  static bool SendProcessMessageToBrowserFromAnyThread(CefRefPtr<CefProcessMessage> message);

  // The application's render-process handler; null when the application has none.
  CefRefPtr<CefRenderProcessHandler> handler() const { return handler_; }

  // The browser of this process when its id is |browser_id|.
  CefRefPtr<RendererBrowserImpl> BrowserFor(int browser_id);

  // Render thread.
  void Fetch(int browser_id, const std::string& url, const std::string& referrer_url,
             std::function<void(const PageFetchResult&)> done);
  void LoadLocalDocument(const PageDocument& document);
  void ReportLoadFinished(int http_status);
  bool IsCrossOriginAllowed(const std::string& source_origin, const std::string& target_url);

 private:
  RendererClient(CefRefPtr<CefApp> application, std::shared_ptr<MessageChannel> channel);

  void OnFrame(CefRefPtr<CefListValue> frame);
  void Initialize(CefRefPtr<CefListValue> frame);
  void LoadDocument(int document_number, const PageDocument& document);
  void DeliverFetchResult(CefRefPtr<CefListValue> frame);
  void DeliverProcessMessage(CefRefPtr<CefListValue> frame);
  void Close();

  const CefRefPtr<CefApp> application_;
  CefRefPtr<CefRenderProcessHandler> handler_;
  const std::shared_ptr<MessageChannel> channel_;
  CefRefPtr<RendererBrowserImpl> browser_;
  std::unique_ptr<PageRuntime> runtime_;
  OriginWhitelist whitelist_;
  int document_number_ = 0;
  int next_fetch_id_ = 1;
  std::map<int, std::function<void(const PageFetchResult&)>> fetches_;
  bool closed_ = false;
};

}  // namespace cefengine

#endif  // CEF_SRC_CHILD_RENDERER_CLIENT_H_
