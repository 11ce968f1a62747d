// A browser in the browser process: its window record, its renderer, its navigation and its
// close.
#ifndef CEF_SRC_BROWSER_BROWSER_HOST_IMPL_H_
#define CEF_SRC_BROWSER_BROWSER_HOST_IMPL_H_

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "include/cef_browser.h"
#include "include/cef_client.h"
#include "include/cef_platform_hooks.h"
#include "src/browser/browser_frame_impl.h"
#include "src/browser/renderer_host.h"
#include "src/browser/single_frame_browser.h"
#include "src/child/page_link.h"
#include "src/resources/resource_loader.h"

namespace cefengine {

class BrowserHostImpl : public SingleFrameBrowser, public CefBrowserHost {
 public:
  // UI thread. Opens the window, starts the renderer, reports OnAfterCreated and starts
  // loading |url| when it is not empty.
  static CefRefPtr<BrowserHostImpl> Create(const CefWindowInfo& window_info,
                                           CefRefPtr<CefClient> client, const std::string& url,
                                           const CefBrowserSettings& settings,
                                           CefRefPtr<CefRequestContext> request_context);

  // CefBrowser
  CefRefPtr<CefBrowserHost> GetHost() override;
  bool CanGoBack() override;
  void GoBack() override;
  bool CanGoForward() override;
  void GoForward() override;
  bool IsLoading() override;
  void Reload() override;
  void ReloadIgnoreCache() override;
  void StopLoad() override;
  bool HasDocument() override;
  bool SendProcessMessage(CefProcessId target_process,
                          CefRefPtr<CefProcessMessage> message) override;

  // CefBrowserHost
  CefRefPtr<CefBrowser> GetBrowser() override { return this; }
  void CloseBrowser(bool force_close) override;
  void SetFocus(bool focus) override;
  CefWindowHandle GetWindowHandle() override;
  CefWindowHandle GetOpenerWindowHandle() override { return nullptr; }
  CefRefPtr<CefClient> GetClient() override { return client_; }
  CefRefPtr<CefRequestContext> GetRequestContext() override { return request_context_; }
  double GetZoomLevel() override;
  void SetZoomLevel(double zoomLevel) override;
  void RunFileDialog(FileDialogMode mode, const CefString& title,
                     const CefString& default_file_path,
                     const std::vector<CefString>& accept_filters, int selected_accept_filter,
                     CefRefPtr<CefRunFileDialogCallback> callback) override;
  void StartDownload(const CefString& url) override;
  void Print() override {}
  void Find(int identifier, const CefString& searchText, bool forward, bool matchCase,
            bool findNext) override;
  void StopFinding(bool clearSelection) override;
  void WasHidden(bool hidden) override;
  void NotifyMoveOrResizeStarted() override {}
  void SendKeyEvent(const CefKeyEvent& event) override;

  // Engine side. Any thread unless noted.
  void Navigate(const std::string& url, PageNavigationKind kind);
  void ShowHtml(const std::string& html, const std::string& url);
  void ExecuteJavaScript(const std::string& code, const std::string& script_url, int start_line);
  std::string GetMainFrameURL();
  FindRecord GetFindRecord();
  bool IsClosed();
  // Engine shutdown: the window and the renderer go without the client's callbacks, since
  // the loop that would run them has ended. Any thread.
  void AbandonForShutdown();
  // The renderer process, for shutdown.
  std::shared_ptr<RendererHost> renderer();

 private:
  BrowserHostImpl(int identifier, CefRefPtr<CefClient> client,
                  CefRefPtr<CefRequestContext> request_context);

  void StartRenderer();
  void GoToHistoryOffset(int offset);
  void NavigateOnUIThread(const std::string& url, PageNavigationKind kind, int history_target);
  void AbortPendingLoad();
  void OnMainFrameLoaded(int sequence, const LoadResult& result);
  void Commit(const std::string& url, const std::string& mime_type, const std::string& body,
              int http_status, PageNavigationKind kind, int history_target);
  void FinishLoad(int document_number, int http_status);
  void SetLoading(bool loading);
  void CloseOnUIThread(bool force_close);
  void FinishClose();
  void CancelLoads();
  // |loader| is read under |lock_|: it is filled in once the loader is listed.
  void ForgetFetch(std::shared_ptr<ResourceLoader*> loader);

  void OnRendererFrame(CefRefPtr<CefListValue> frame);
  void OnRendererGone(cef_termination_status_t status);
  void Fetch(int fetch_id, const std::string& url, const std::string& referrer);
  void OpenPopup(const std::string& url, const std::string& frame_name);
  void DeliverProcessMessage(CefRefPtr<CefListValue> frame);

  const CefRefPtr<CefClient> client_;
  const CefRefPtr<CefRequestContext> request_context_;
  CefRefPtr<BrowserFrameImpl> main_frame_;
  CefWindowHandle window_ = nullptr;
  std::shared_ptr<RendererHost> renderer_;
  // The main-frame load in flight (UI thread) and the page's requests in flight (|lock_|).
  CefRefPtr<ResourceLoader> main_loader_;
  std::vector<CefRefPtr<ResourceLoader>> fetch_loaders_;

  std::mutex lock_;
  // Navigation, on the UI thread; read elsewhere under |lock_|.
  std::string url_;
  std::vector<std::string> history_;
  int history_index_ = -1;
  bool has_document_ = false;
  bool loading_ = false;
  int load_sequence_ = 0;
  bool load_pending_ = false;
  std::string pending_url_;
  int document_number_ = 0;
  // Close.
  bool close_asked_ = false;
  bool closed_ = false;
  bool renderer_gone_ = false;
  // Recorded state.
  FindRecord find_record_;
  double zoom_level_ = 0;
  bool hidden_ = false;

  IMPLEMENT_REFCOUNTING(BrowserHostImpl);
};

}  // namespace cefengine

#endif  // CEF_SRC_BROWSER_BROWSER_HOST_IMPL_H_
