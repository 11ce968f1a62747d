// A browser: one headless window with its frames, in the browser process and in its renderer.
#ifndef CEF_INCLUDE_CEF_BROWSER_H_
#define CEF_INCLUDE_CEF_BROWSER_H_

#include <vector>

#include "include/cef_base.h"
#include "include/cef_frame.h"
#include "include/cef_process_message.h"
#include "include/cef_request_context.h"
#include "include/internal/cef_types_browser.h"
#include "include/internal/cef_types_wrappers.h"

class CefBrowserHost;
class CefClient;

// Methods may be called on any thread of either process unless noted.
class CefBrowser : public virtual CefBase {
 public:
  // Browser process only; null in a renderer.
  virtual CefRefPtr<CefBrowserHost> GetHost() = 0;

  virtual bool CanGoBack() = 0;
  virtual void GoBack() = 0;
  virtual bool CanGoForward() = 0;
  virtual void GoForward() = 0;
  virtual bool IsLoading() = 0;
  virtual void Reload() = 0;
  virtual void ReloadIgnoreCache() = 0;
  virtual void StopLoad() = 0;

  // The same number in the browser process and in the renderer.
  virtual int GetIdentifier() = 0;
  virtual bool IsSame(CefRefPtr<CefBrowser> that) = 0;
  virtual bool IsPopup() = 0;
  virtual bool HasDocument() = 0;

  virtual CefRefPtr<CefFrame> GetMainFrame() = 0;
  virtual CefRefPtr<CefFrame> GetFocusedFrame() = 0;
  virtual CefRefPtr<CefFrame> GetFrame(int64 identifier) = 0;
  virtual CefRefPtr<CefFrame> GetFrame(const CefString& name) = 0;
  virtual size_t GetFrameCount() = 0;
  virtual void GetFrameIdentifiers(std::vector<int64>& identifiers) = 0;
  virtual void GetFrameNames(std::vector<CefString>& names) = 0;

  // Queues a copy of the message for the other process and returns at once. From the browser
  // process |target_process| must be PID_RENDERER, from a renderer PID_BROWSER. Messages sent
  // from one thread arrive in the order sent.
  virtual bool SendProcessMessage(CefProcessId target_process,
                                  CefRefPtr<CefProcessMessage> message) = 0;
};

// Told once when a file dialog closes; |file_paths| is empty when it was cancelled.
class CefRunFileDialogCallback : public virtual CefBase {
 public:
  virtual void OnFileDialogDismissed(int selected_accept_filter,
                                     const std::vector<CefString>& file_paths) = 0;
};

// The browser-process side of a browser. Methods may be called on any thread unless noted.
class CefBrowserHost : public virtual CefBase {
 public:
  typedef cef_file_dialog_mode_t FileDialogMode;

  // Creates the browser asynchronously on the UI thread; OnAfterCreated follows there.
  // A null |request_context| means the global context.
  static bool CreateBrowser(const CefWindowInfo& windowInfo,
                            CefRefPtr<CefClient> client,
                            const CefString& url,
                            const CefBrowserSettings& settings,
                            CefRefPtr<CefRequestContext> request_context);

  // UI thread only. OnAfterCreated has run when this returns.
  static CefRefPtr<CefBrowser> CreateBrowserSync(const CefWindowInfo& windowInfo,
                                                 CefRefPtr<CefClient> client,
                                                 const CefString& url,
                                                 const CefBrowserSettings& settings,
                                                 CefRefPtr<CefRequestContext> request_context);

  virtual CefRefPtr<CefBrowser> GetBrowser() = 0;

  // Asynchronous: the client's DoClose and then OnBeforeClose follow on the UI thread.
  virtual void CloseBrowser(bool force_close) = 0;

  virtual void SetFocus(bool focus) = 0;
  virtual CefWindowHandle GetWindowHandle() = 0;
  virtual CefWindowHandle GetOpenerWindowHandle() = 0;
  virtual CefRefPtr<CefClient> GetClient() = 0;
  virtual CefRefPtr<CefRequestContext> GetRequestContext() = 0;

  virtual double GetZoomLevel() = 0;
  virtual void SetZoomLevel(double zoomLevel) = 0;

  // Shows a file dialog; |callback| hears once, on the UI thread, when it closes. A dialog
  // asked for while another of the same browser is open is dismissed at once as cancelled.
  virtual void RunFileDialog(FileDialogMode mode,
                             const CefString& title,
                             const CefString& default_file_path,
                             const std::vector<CefString>& accept_filters,
                             int selected_accept_filter,
                             CefRefPtr<CefRunFileDialogCallback> callback) = 0;

  virtual void StartDownload(const CefString& url) = 0;
  virtual void Print() = 0;

  virtual void Find(int identifier,
                    const CefString& searchText,
                    bool forward,
                    bool matchCase,
                    bool findNext) = 0;
  virtual void StopFinding(bool clearSelection) = 0;

  virtual void WasHidden(bool hidden) = 0;
  virtual void NotifyMoveOrResizeStarted() = 0;
  virtual void SendKeyEvent(const CefKeyEvent& event) = 0;
};

#endif  // CEF_INCLUDE_CEF_BROWSER_H_
