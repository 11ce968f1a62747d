// What tests, benchmarks and fuzzers of code built on the engine reach besides the engine's API:
// engine threads without a browser, the log's settings and capture, the network settings
// without CefInitialize, the wire form of process messages, and a frame, a browser and a browser
// host that do nothing. Linked from engine_test_support.
#ifndef CEF_INCLUDE_TEST_CEF_TEST_SUPPORT_H_
#define CEF_INCLUDE_TEST_CEF_TEST_SUPPORT_H_

#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "include/cef_browser.h"
#include "include/cef_frame.h"
#include "include/cef_task.h"
#include "include/cef_values.h"
#include "include/internal/cef_types.h"
#include "include/internal/cef_types_wrappers.h"

namespace cefengine {

// Starts the engine threads (IO, FILE, ...) and a background thread acting as TID_UI
// (and, when asked, one acting as TID_RENDERER). The destructor stops everything: the loops
// are quit, the engine threads stopped, queued tasks released unrun.
class ScopedTestEngineThreads {
 public:
  explicit ScopedTestEngineThreads(bool with_renderer = false);
  ~ScopedTestEngineThreads();
  ScopedTestEngineThreads(const ScopedTestEngineThreads&) = delete;
  ScopedTestEngineThreads& operator=(const ScopedTestEngineThreads&) = delete;

  // Runs |fn| on |id| and waits for it; false when it could not be started in time (it then
  // never runs). Once started it is waited for to its end, so |fn| may refer to the caller's
  // stack.
  bool RunAndWait(CefThreadId id, std::function<void()> fn, long timeout_ms = 30000);
  // Waits until every task already queued on |id| (not delayed ones due later) has run.
  bool Flush(CefThreadId id, long timeout_ms = 30000);

 private:
  bool with_renderer_;
  std::thread ui_thread_;
  std::thread renderer_thread_;
};

// Starts one thread each for TID_DB, TID_FILE, TID_FILE_USER_BLOCKING, TID_PROCESS_LAUNCHER,
// TID_CACHE and TID_IO. Does nothing for those already running.
void StartEngineThreads();
// Stops accepting on those threads, lets a running task finish, releases queued tasks unrun
// and joins the threads. Must not be called on one of them. Safe to call when not started.
void StopEngineThreads();

// Sends log lines to |file_path| (opened for append, created when missing, close-on-exec;
// empty = stderr) and drops lines below |min_severity| (LOGSEVERITY_DEFAULT = INFO,
// LOGSEVERITY_VERBOSE also enables VLOG(1), LOGSEVERITY_DISABLE drops every line).
// Returns false when the file cannot be opened; logging then goes to stderr.
// May be called again at any time (the previous file is closed). CefInitialize calls it with
// CefSettings.log_file and log_severity.
bool InitLogging(const std::string& file_path, cef_log_severity_t min_severity);

// Calls |capture| with every line that passes the severity filter, in addition to writing it.
// The line is the complete formatted line without its trailing newline. The hook runs on
// the logging thread under the logging lock: it must not log. An empty function removes it.
void SetLogCaptureForTesting(
    std::function<void(cef_log_severity_t severity, const std::string& line)> capture);

// Takes the network fields of |settings| (user_agent, ca_file, connect_timeout_ms,
// stall_timeout_ms; empty or 0 gives the engine's default) for URL requests started from now
// on, as CefInitialize does. Any thread.
void ApplyNetworkSettings(const CefSettings& settings);

// The wire form of a process message's arguments.
std::string EncodeListValue(CefRefPtr<CefListValue> list);
// Null when |bytes| is not a complete encoded list.
CefRefPtr<CefListValue> DecodeListValue(const std::string& bytes);

// A main frame of no browser that ignores every call: valid, focused, identifier 1 and the URL
// it was made with. Doubles override what their test looks at.
class NoOpFrame : public CefFrame {
 public:
  explicit NoOpFrame(std::string url = std::string());

  bool IsValid() override;
  void Undo() override;
  void Redo() override;
  void Cut() override;
  void Copy() override;
  void Paste() override;
  void Delete() override;
  void SelectAll() override;
  void ViewSource() override;
  void GetSource(CefRefPtr<CefStringVisitor> visitor) override;
  void GetText(CefRefPtr<CefStringVisitor> visitor) override;
  void LoadRequest(CefRefPtr<CefRequest> request) override;
  void LoadURL(const CefString& url) override;
  void LoadString(const CefString& string_val, const CefString& url) override;
  void ExecuteJavaScript(const CefString& code, const CefString& script_url,
                         int start_line) override;
  bool IsMain() override;
  bool IsFocused() override;
  CefString GetName() override;
  int64 GetIdentifier() override;
  CefRefPtr<CefFrame> GetParent() override;
  CefString GetURL() override;
  CefRefPtr<CefBrowser> GetBrowser() override;
  CefRefPtr<CefV8Context> GetV8Context() override;

 private:
  const std::string url_;
  IMPLEMENT_REFCOUNTING(NoOpFrame);
};

// A browser without a page and without a host that ignores every call: identifier 1, a document
// but no frame, and every process message taken and dropped. Doubles override what their test
// looks at.
class NoOpBrowser : public CefBrowser {
 public:
  CefRefPtr<CefBrowserHost> GetHost() override;
  bool CanGoBack() override;
  void GoBack() override;
  bool CanGoForward() override;
  void GoForward() override;
  bool IsLoading() override;
  void Reload() override;
  void ReloadIgnoreCache() override;
  void StopLoad() override;
  int GetIdentifier() override;
  bool IsSame(CefRefPtr<CefBrowser> that) override;
  bool IsPopup() override;
  bool HasDocument() override;
  CefRefPtr<CefFrame> GetMainFrame() override;
  CefRefPtr<CefFrame> GetFocusedFrame() override;
  CefRefPtr<CefFrame> GetFrame(int64 identifier) override;
  CefRefPtr<CefFrame> GetFrame(const CefString& name) override;
  size_t GetFrameCount() override;
  void GetFrameIdentifiers(std::vector<int64>& identifiers) override;
  void GetFrameNames(std::vector<CefString>& names) override;
  bool SendProcessMessage(CefProcessId target_process,
                          CefRefPtr<CefProcessMessage> message) override;

 private:
  IMPLEMENT_REFCOUNTING(NoOpBrowser);
};

// The host of no browser that ignores every call: no window, client or request context, zoom
// level 0, and a file dialog that never closes (its callback is let go unanswered). Doubles
// override what their test looks at.
class NoOpBrowserHost : public CefBrowserHost {
 public:
  CefRefPtr<CefBrowser> GetBrowser() override;
  void CloseBrowser(bool force_close) override;
  void SetFocus(bool focus) override;
  CefWindowHandle GetWindowHandle() override;
  CefWindowHandle GetOpenerWindowHandle() override;
  CefRefPtr<CefClient> GetClient() override;
  CefRefPtr<CefRequestContext> GetRequestContext() override;
  double GetZoomLevel() override;
  void SetZoomLevel(double zoomLevel) override;
  void RunFileDialog(FileDialogMode mode, const CefString& title,
                     const CefString& default_file_path,
                     const std::vector<CefString>& accept_filters, int selected_accept_filter,
                     CefRefPtr<CefRunFileDialogCallback> callback) override;
  void StartDownload(const CefString& url) override;
  void Print() override;
  void Find(int identifier, const CefString& searchText, bool forward, bool matchCase,
            bool findNext) override;
  void StopFinding(bool clearSelection) override;
  void WasHidden(bool hidden) override;
  void NotifyMoveOrResizeStarted() override;
  void SendKeyEvent(const CefKeyEvent& event) override;

 private:
  IMPLEMENT_REFCOUNTING(NoOpBrowserHost);
};

}  // namespace cefengine

#endif  // CEF_INCLUDE_TEST_CEF_TEST_SUPPORT_H_
