// The loading path of one request of a browser: the request handler, its resource handler,
// the scheme handler factories, then the network for http and https.
#ifndef CEF_SRC_RESOURCES_RESOURCE_LOADER_H_
#define CEF_SRC_RESOURCES_RESOURCE_LOADER_H_

#include <functional>
#include <string>

#include "include/cef_browser.h"
#include "include/cef_client.h"
#include "include/cef_request_context.h"
#include "include/cef_resource_handler.h"
#include "include/cef_urlrequest.h"

namespace cefengine {

struct LoadResult {
  int error_code = 0;  // 0 or a cef_errorcode_t
  int http_status = 0;
  std::string status_text;
  std::string mime_type;
  std::string body;
  std::string url;  // after redirects
};

struct LoadParams {
  CefRefPtr<CefBrowser> browser;
  CefRefPtr<CefFrame> frame;
  CefRefPtr<CefClient> client;
  CefRefPtr<CefRequestContext> request_context;
  std::string url;
  std::string referrer;
  cef_resource_type_t resource_type = RT_MAIN_FRAME;
  cef_transition_type_t transition_type = TT_EXPLICIT;
};

typedef std::function<void(const LoadResult&)> LoadDone;

class ResourceLoader;

// Runs the load on the IO thread; |done| is called there once, never inside this call, unless
// the load is cancelled first. Null when the IO thread does not run.
CefRefPtr<ResourceLoader> StartResourceLoad(const LoadParams& params, LoadDone done);

class ResourceLoader : public virtual CefBase {
 public:
  ResourceLoader(const LoadParams& params, LoadDone done);

  // Abandons the load: its handler or network request is cancelled and |done| never runs.
  // Any thread.
  void Cancel();

  // The steps, all on the IO thread.
  void Begin();
  void AfterBeforeResourceLoad(bool allow);
  void AfterProcessRequest(int step, bool proceed);
  void ReadBody(int step);
  void OnNetworkComplete(CefRefPtr<CefURLRequest> request, const std::string& body);
  void AfterRedirectChecked(int step, const std::string& url, bool allow);

 private:
  void AskResourceHandler();
  void UseHandler(CefRefPtr<CefResourceHandler> handler);
  // Goes on at |url|; a main frame's request handler is asked first (OnBeforeBrowse).
  void Redirect(const std::string& url);
  void FollowRedirect(const std::string& url);
  void Fail(int error_code);
  void Finish();
  void CancelOnIOThread();

  LoadParams params_;
  LoadDone done_;
  CefRefPtr<CefRequest> request_;
  CefRefPtr<CefResourceHandler> handler_;
  CefRefPtr<CefURLRequest> url_request_;
  LoadResult result_;
  int step_ = 0;
  int redirects_ = 0;
  bool finished_ = false;

  IMPLEMENT_REFCOUNTING(ResourceLoader);
};

}  // namespace cefengine

#endif  // CEF_SRC_RESOURCES_RESOURCE_LOADER_H_
