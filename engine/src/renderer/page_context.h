// One document of a browser's main frame: its script context with the page runtime's
// globals and the extensions, its scripts, timers and requests. Lives from the document's
// load until the next document replaces it or the browser closes.
#ifndef CEF_SRC_RENDERER_PAGE_CONTEXT_H_
#define CEF_SRC_RENDERER_PAGE_CONTEXT_H_

#include <JavaScriptCore/JavaScript.h>

#include <memory>
#include <string>
#include <vector>

#include "include/cef_v8.h"
#include "src/child/page_link.h"
#include "src/renderer/page_host.h"
#include "src/renderer/page_html.h"
#include "src/renderer/page_timers.h"
#include "src/renderer/v8_context_core.h"

namespace cefengine {

class PageContext : public std::enable_shared_from_this<PageContext> {
 public:
  // What the document asks of its browser's history and navigation.
  class Navigator {
   public:
    virtual ~Navigator() = default;
    virtual void RequestNavigation(const std::string& url, cef_navigation_type_t type) = 0;
    virtual void HistoryGo(int delta) = 0;
    virtual int HistoryLength() = 0;
    virtual void SameDocumentUrlChanged(const std::string& url) = 0;
  };

  PageContext(PageHost* host, Navigator* navigator, CefRefPtr<CefBrowser> browser,
              const PageDocument& document);
  ~PageContext();
  PageContext(const PageContext&) = delete;
  PageContext& operator=(const PageContext&) = delete;

  // Creates the context, runs the extensions, tells the handler, then runs the scripts.
  void Start();
  // Tells the handler while the context still compares equal, then stops everything.
  void Release();

  const std::string& url() const { return url_; }
  // Null once released.
  CefRefPtr<CefV8Context> GetContext() const;
  // Runs code for the frame (CefFrame::ExecuteJavaScript); a throw is reported as uncaught.
  void ExecuteScript(const std::string& code, const std::string& source, int line);

  // Hooks of the script side (page_builtins).
  void OnConsole(const std::string& level, const std::string& text, const std::string& source,
                 int line);
  void OnSetTimer(int id, int64_t delay_ms);
  void OnClearTimer(int id);
  void OnNavigate(const std::string& url);
  void OnReload();
  void OnHistoryGo(int delta);
  int OnHistoryLength();
  void OnOpen(const std::string& url, const std::string& name);
  void OnClose();
  void OnSetTitle(const std::string& title);
  void OnSetUrl(const std::string& url);
  void OnFetch(int request_id, const std::string& url);
  void OnReportError(JSValueRef error);
  std::string Resolve(const std::string& reference) const;

 private:
  bool alive() const { return core_ && !core_->released(); }
  int browser_id() const;
  CefRefPtr<CefV8Context> Context() const;
  void InstallBuiltins(const std::string& title);
  void RunNextScript();
  void RunScript(const std::string& code, const std::string& source, int line);
  void FinishLoading();
  // Calls an entry point of the script side; a throw is reported as uncaught.
  void CallEntryPoint(const char* name, std::vector<JSValueRef> arguments);
  void ReportException(JSValueRef exception);
  void FetchDone(int request_id, const PageFetchResult& result);
  bool MayRead(const std::string& target_url) const;
  // Answers the request as refused by the origin rules, later, as answers come.
  void RefuseRead(int request_id, const std::string& url);

  PageHost* host_;
  Navigator* navigator_;
  CefRefPtr<CefBrowser> browser_;
  PageDocument document_;
  std::string url_;
  CefRefPtr<V8ContextCore> core_;
  JSObjectRef entry_points_ = nullptr;
  std::shared_ptr<PageTimers> timers_;
  std::vector<PageScript> scripts_;
  size_t next_script_ = 0;
  bool released_ = false;
};

}  // namespace cefengine

#endif  // CEF_SRC_RENDERER_PAGE_CONTEXT_H_
