// A client for engine tests: every handler call is recorded and may be answered by the test.
#ifndef TESTS_SUPPORT_ENGINE_TESTCLIENT_H_
#define TESTS_SUPPORT_ENGINE_TESTCLIENT_H_

#include <functional>
#include <string>
#include <vector>

#include "include/cef_client.h"
#include "include/wrapper/cef_resource_manager.h"

namespace enginetest {

class TestClient : public CefClient,
                   public CefLifeSpanHandler,
                   public CefLoadHandler,
                   public CefDisplayHandler,
                   public CefRequestHandler {
 public:
  std::function<void(CefRefPtr<CefBrowser>)> on_after_created;
  std::function<bool(CefRefPtr<CefBrowser>)> do_close;
  std::function<void(CefRefPtr<CefBrowser>)> on_before_close;
  std::function<void(CefRefPtr<CefBrowser>, CefRefPtr<CefProcessMessage>)> on_message;
  std::function<void(CefRefPtr<CefBrowser>, int /*error*/, const std::string& /*url*/)> on_load_error;
  std::function<void(CefRefPtr<CefBrowser>, int /*status*/)> on_load_end;
  std::function<void(CefRefPtr<CefBrowser>, cef_termination_status_t)> on_renderer_gone;
  // When set, resource requests go through it.
  CefRefPtr<CefResourceManager> resource_manager;
  // When set, it answers OnBeforeResourceLoad (IO thread) in place of the resource manager.
  std::function<ReturnValue(CefRefPtr<CefRequest>, CefRefPtr<CefRequestCallback>)>
      before_resource_load;
  // When set, it answers OnBeforeBrowse (UI thread); true cancels the navigation.
  std::function<bool(CefRefPtr<CefRequest>, bool /*is_redirect*/)> before_browse;

  // UI thread: "after_created 1", "load_start 1 url", "load_end 1 200", "load_error 1 -3 url",
  // "loading 1 true", "do_close 1", "before_close 1", "title 1 text", "renderer_gone 1 2",
  // "before_browse 1 url redirect" (or "... url navigation").
  std::vector<std::string> events;

  CefRefPtr<CefLifeSpanHandler> GetLifeSpanHandler() override { return this; }
  CefRefPtr<CefLoadHandler> GetLoadHandler() override { return this; }
  CefRefPtr<CefDisplayHandler> GetDisplayHandler() override { return this; }
  CefRefPtr<CefRequestHandler> GetRequestHandler() override { return this; }

  bool OnProcessMessageReceived(CefRefPtr<CefBrowser> browser, CefProcessId source_process,
                                CefRefPtr<CefProcessMessage> message) override;

  void OnAfterCreated(CefRefPtr<CefBrowser> browser) override;
  bool DoClose(CefRefPtr<CefBrowser> browser) override;
  void OnBeforeClose(CefRefPtr<CefBrowser> browser) override;

  void OnLoadingStateChange(CefRefPtr<CefBrowser> browser, bool isLoading, bool canGoBack,
                            bool canGoForward) override;
  void OnLoadStart(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame,
                   TransitionType transition_type) override;
  void OnLoadEnd(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame,
                 int httpStatusCode) override;
  void OnLoadError(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame, ErrorCode errorCode,
                   const CefString& errorText, const CefString& failedUrl) override;

  void OnTitleChange(CefRefPtr<CefBrowser> browser, const CefString& title) override;

  bool OnBeforeBrowse(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame,
                      CefRefPtr<CefRequest> request, bool is_redirect) override;
  ReturnValue OnBeforeResourceLoad(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame,
                                   CefRefPtr<CefRequest> request,
                                   CefRefPtr<CefRequestCallback> callback) override;
  CefRefPtr<CefResourceHandler> GetResourceHandler(CefRefPtr<CefBrowser> browser,
                                                   CefRefPtr<CefFrame> frame,
                                                   CefRefPtr<CefRequest> request) override;
  void OnRenderProcessTerminated(CefRefPtr<CefBrowser> browser,
                                 TerminationStatus status) override;

  IMPLEMENT_REFCOUNTING(TestClient);
};

}  // namespace enginetest

#endif  // TESTS_SUPPORT_ENGINE_TESTCLIENT_H_
