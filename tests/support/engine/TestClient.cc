/*
 * Records browser callbacks as text lines in one list and then calls the test's hook for that
 * callback, if one is set. The list has no lock: the callbacks that append to it check that they
 * are on the UI thread, and the two resource callbacks, which run on the IO thread, leave it
 * alone. Hooks and the resource manager used on the IO thread should be set before loading starts.
 */
#include "support/engine/TestClient.h"

#include "include/wrapper/cef_helpers.h"

namespace enginetest {

namespace {

std::string Id(CefRefPtr<CefBrowser> browser) { return std::to_string(browser->GetIdentifier()); }

}  // namespace

bool TestClient::OnProcessMessageReceived(CefRefPtr<CefBrowser> browser,
                                          CefProcessId /*source_process*/,
                                          CefRefPtr<CefProcessMessage> message) {
  CEF_REQUIRE_UI_THREAD();
  // Messages go to the hook alone and leave no line in events.
  if (on_message) on_message(browser, message);
  return true;
}

void TestClient::OnAfterCreated(CefRefPtr<CefBrowser> browser) {
  CEF_REQUIRE_UI_THREAD();
  // The line is added before the hook runs, so a hook that reads events finds its own callback
  // there already.
  events.push_back("after_created " + Id(browser));
  if (on_after_created) on_after_created(browser);
}

bool TestClient::DoClose(CefRefPtr<CefBrowser> browser) {
  CEF_REQUIRE_UI_THREAD();
  events.push_back("do_close " + Id(browser));
  // False lets CEF carry on with the close; a hook returning true takes the closing over.
  return do_close ? do_close(browser) : false;
}

void TestClient::OnBeforeClose(CefRefPtr<CefBrowser> browser) {
  CEF_REQUIRE_UI_THREAD();
  events.push_back("before_close " + Id(browser));
  if (on_before_close) on_before_close(browser);
}

void TestClient::OnLoadingStateChange(CefRefPtr<CefBrowser> browser, bool isLoading,
                                      bool /*canGoBack*/, bool /*canGoForward*/) {
  CEF_REQUIRE_UI_THREAD();
  // Gives lines such as "loading 1 true" when loading begins and "loading 1 false" when it ends.
  events.push_back("loading " + Id(browser) + (isLoading ? " true" : " false"));
}

void TestClient::OnLoadStart(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame,
                             TransitionType /*transition_type*/) {
  CEF_REQUIRE_UI_THREAD();
  events.push_back("load_start " + Id(browser) + " " + frame->GetURL().ToString());
}

void TestClient::OnLoadEnd(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> /*frame*/,
                           int httpStatusCode) {
  CEF_REQUIRE_UI_THREAD();
  events.push_back("load_end " + Id(browser) + " " + std::to_string(httpStatusCode));
  if (on_load_end) on_load_end(browser, httpStatusCode);
}

void TestClient::OnLoadError(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> /*frame*/,
                             ErrorCode errorCode, const CefString& /*errorText*/,
                             const CefString& failedUrl) {
  CEF_REQUIRE_UI_THREAD();
  // The error code is written as a number, so expected lines need its numeric value and not its
  // name.
  events.push_back("load_error " + Id(browser) + " " + std::to_string(errorCode) + " " +
                   failedUrl.ToString());
  if (on_load_error) on_load_error(browser, errorCode, failedUrl.ToString());
}

void TestClient::OnTitleChange(CefRefPtr<CefBrowser> browser, const CefString& title) {
  CEF_REQUIRE_UI_THREAD();
  events.push_back("title " + Id(browser) + " " + title.ToString());
}

bool TestClient::OnBeforeBrowse(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame>,
                                CefRefPtr<CefRequest> request, bool is_redirect) {
  CEF_REQUIRE_UI_THREAD();
  events.push_back("before_browse " + Id(browser) + " " + request->GetURL().ToString() +
                   (is_redirect ? " redirect" : " navigation"));
  // Without a hook the navigation goes ahead; true from the hook cancels it. Either way the
  // attempt has been recorded.
  return before_browse && before_browse(request, is_redirect);
}

CefRequestHandler::ReturnValue TestClient::OnBeforeResourceLoad(
    CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame, CefRefPtr<CefRequest> request,
    CefRefPtr<CefRequestCallback> callback) {
  CEF_REQUIRE_IO_THREAD();
  // The hook takes precedence over the resource manager and its answer is final. It also gets the
  // callback, so it can answer RV_CONTINUE_ASYNC and decide later.
  if (before_resource_load) return before_resource_load(request, callback);
  if (resource_manager)
    return resource_manager->OnBeforeResourceLoad(browser, frame, request, callback);
  return RV_CONTINUE;
}

CefRefPtr<CefResourceHandler> TestClient::GetResourceHandler(CefRefPtr<CefBrowser> browser,
                                                             CefRefPtr<CefFrame> frame,
                                                             CefRefPtr<CefRequest> request) {
  CEF_REQUIRE_IO_THREAD();
  // The manager is asked here even when before_resource_load answered the earlier step. Null
  // leaves the request to CEF's default loading.
  return resource_manager ? resource_manager->GetResourceHandler(browser, frame, request)
                          : nullptr;
}

void TestClient::OnRenderProcessTerminated(CefRefPtr<CefBrowser> browser,
                                           TerminationStatus status) {
  CEF_REQUIRE_UI_THREAD();
  events.push_back("renderer_gone " + Id(browser) + " " + std::to_string(status));
  if (on_renderer_gone) on_renderer_gone(browser, status);
}

}  // namespace enginetest
