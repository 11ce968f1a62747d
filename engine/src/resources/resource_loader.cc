/*
 * Carries one request from its URL to a single LoadResult, as a chain of steps on the IO thread.
 * Begin asks the request handler, then a resource handler or the network supplies the answer, and
 * a redirect sends the load back to Begin with a fresh result. Handlers may answer later and from
 * other threads, so their callbacks post back to the IO thread, where finished_ and step_ tell
 * whether the answer still counts. Every ending except cancellation goes through Finish, which
 * hands over the result.
 */
#include "src/resources/resource_loader.h"

#include <atomic>

#include "include/base/cef_logging.h"
#include "include/cef_request_handler.h"
#include "include/wrapper/cef_helpers.h"
#include "src/net/request_impl.h"
#include "src/net/response_impl.h"
#include "src/resources/scheme_handler_registry.h"
#include "src/resources/url_parts.h"

namespace cefengine {

namespace {

// Redirect counts before it compares, so 20 redirects are followed and the 21st fails with
// ERR_TOO_MANY_REDIRECTS.
constexpr int kMaxRedirects = 20;
constexpr int kReadChunk = 64 * 1024;

// Answers an RV_CONTINUE_ASYNC; only the first call counts. Dropped unanswered, it cancels
// the load, which would otherwise wait for ever.
class LoaderRequestCallback : public CefRequestCallback {
 public:
  explicit LoaderRequestCallback(CefRefPtr<ResourceLoader> loader) : loader_(loader) {}
  ~LoaderRequestCallback() override { Answer(false); }

  void Continue(bool allow) override { Answer(allow); }
  void Cancel() override { Answer(false); }
  // The handler answered by its return value; the callback no longer speaks for the load.
  void Disarm() { answered_ = true; }

 private:
  void Answer(bool allow) {
    // The atomic exchange lets one caller win even when Continue and Cancel race on different
    // threads, and makes the destructor's call do nothing after a real answer.
    if (answered_.exchange(true)) return;
    // The task captures this copy and not the callback itself, which may be in its destructor at
    // this point.
    CefRefPtr<ResourceLoader> loader = loader_;
    CefPostTask(TID_IO, std::function<void()>(
                            [loader, allow] { loader->AfterBeforeResourceLoad(allow); }));
  }

  std::atomic<bool> answered_{false};
  CefRefPtr<ResourceLoader> loader_;
  IMPLEMENT_REFCOUNTING(LoaderRequestCallback);
};

// Resumes a resource handler's request or read; only the first call counts. Dropped
// unanswered, it cancels the load, which would otherwise wait for ever.
class LoaderResourceCallback : public CefCallback {
 public:
  LoaderResourceCallback(CefRefPtr<ResourceLoader> loader, int step, bool for_read)
      : loader_(loader), step_(step), for_read_(for_read) {}
  ~LoaderResourceCallback() override { Answer(false); }

  void Continue() override { Answer(true); }
  void Cancel() override { Answer(false); }
  // The handler answered synchronously; the callback no longer speaks for the load.
  void Disarm() { answered_ = true; }

 private:
  void Answer(bool proceed) {
    if (answered_.exchange(true)) return;
    CefRefPtr<ResourceLoader> loader = loader_;
    int step = step_;
    bool for_read = for_read_;
    CefPostTask(TID_IO, std::function<void()>([loader, step, for_read, proceed] {
                  // Only a go-ahead for a read returns to ReadBody. A refused read goes through
                  // AfterProcessRequest as a refused request does, and ends the load with
                  // ERR_ABORTED.
                  if (for_read && proceed)
                    loader->ReadBody(step);
                  else
                    loader->AfterProcessRequest(step, proceed);
                }));
  }

  std::atomic<bool> answered_{false};
  CefRefPtr<ResourceLoader> loader_;
  // The loader's step when the callback was made. An answer that arrives after a redirect carries
  // an old number and is ignored.
  const int step_;
  const bool for_read_;
  IMPLEMENT_REFCOUNTING(LoaderResourceCallback);
};

// Collects a network response for the loader.
class NetworkLoadClient : public CefURLRequestClient {
 public:
  explicit NetworkLoadClient(CefRefPtr<ResourceLoader> loader) : loader_(loader) {}

  void OnRequestComplete(CefRefPtr<CefURLRequest> request) override {
    loader_->OnNetworkComplete(request, body_);
  }
  void OnUploadProgress(CefRefPtr<CefURLRequest>, int64_t, int64_t) override {}
  void OnDownloadProgress(CefRefPtr<CefURLRequest>, int64_t, int64_t) override {}
  // Chunks are joined here and reach the loader in one piece on completion, so the whole body is
  // held in memory.
  void OnDownloadData(CefRefPtr<CefURLRequest>, const void* data, size_t length) override {
    body_.append(static_cast<const char*>(data), length);
  }
  bool GetAuthCredentials(bool, const CefString&, int, const CefString&, const CefString&,
                          CefRefPtr<CefAuthCallback>) override {
    // Offers no credentials.
    return false;
  }

 private:
  CefRefPtr<ResourceLoader> loader_;
  std::string body_;
  IMPLEMENT_REFCOUNTING(NetworkLoadClient);
};

CefRefPtr<CefRequest> MakeRequest(const LoadParams& params, const std::string& url) {
  CefRefPtr<RequestImpl> request = new RequestImpl();
  request->SetURL(url);
  request->SetMethod("GET");
  if (!params.referrer.empty()) {
    CefRequest::HeaderMap headers;
    headers.insert({"Referer", params.referrer});
    request->SetHeaderMap(headers);
  }
  // A main frame, or a load without a referrer, is its own first party. Otherwise the referrer is,
  // so an image from another host counts as loaded on behalf of the page that refers to it.
  request->SetFirstPartyForCookies(params.resource_type == RT_MAIN_FRAME || params.referrer.empty()
                                       ? url
                                       : params.referrer);
  request->SetResourceType(params.resource_type);
  request->SetTransitionType(params.transition_type);
  request->MarkSent();
  return request.get();
}

bool IsNetworkScheme(const std::string& scheme) { return scheme == "http" || scheme == "https"; }

}  // namespace

// Posting, even when already on the IO thread, is what keeps |done| from running inside this call.
// If the post fails, |done| is dropped without being called.
CefRefPtr<ResourceLoader> StartResourceLoad(const LoadParams& params, LoadDone done) {
  CefRefPtr<ResourceLoader> loader = new ResourceLoader(params, std::move(done));
  if (!CefPostTask(TID_IO, std::function<void()>([loader] { loader->Begin(); }))) return nullptr;
  return loader;
}

ResourceLoader::ResourceLoader(const LoadParams& params, LoadDone done)
    : params_(params), done_(std::move(done)) {
  // This field follows the load through its redirects, while params_.url keeps the first address.
  result_.url = params.url;
}

void ResourceLoader::Cancel() {
  // Keeps the loader alive until the task has run, even if the caller drops its reference at once.
  CefRefPtr<ResourceLoader> self = this;
  CefPostTask(TID_IO, std::function<void()>([self] { self->CancelOnIOThread(); }));
}

void ResourceLoader::CancelOnIOThread() {
  CEF_REQUIRE_IO_THREAD();
  if (finished_) return;
  // Set before the handler is cancelled, so anything that comes back as a result finds the load
  // over. Clearing done_ also releases what it captured.
  finished_ = true;
  done_ = nullptr;
  if (handler_) handler_->Cancel();
  handler_ = nullptr;
  // Its completion comes back once more and finds the load finished.
  if (url_request_) url_request_->Cancel();
}

// Runs once at the start and once more for each redirect followed. A Cancel that got in first
// makes it return at once.
void ResourceLoader::Begin() {
  CEF_REQUIRE_IO_THREAD();
  if (finished_) return;
  // Makes the callbacks of the previous address stale.
  ++step_;
  handler_ = nullptr;
  result_.url = CanonicalUrl(result_.url);
  // Answered here with an empty page; no handler is asked and the network is not used.
  if (result_.url == "about:blank") {
    result_.http_status = 200;
    result_.mime_type = "text/html";
    Finish();
    return;
  }
  if (!SplitUrl(result_.url).valid) {
    Fail(ERR_INVALID_URL);
    return;
  }
  request_ = MakeRequest(params_, result_.url);
  CefRefPtr<CefRequestHandler> handler =
      params_.client ? params_.client->GetRequestHandler() : nullptr;
  if (!handler) {
    AfterBeforeResourceLoad(true);
    return;
  }
  CefRefPtr<LoaderRequestCallback> callback = new LoaderRequestCallback(this);
  cef_return_value_t answer =
      handler->OnBeforeResourceLoad(params_.browser, params_.frame, request_, callback.get());
  // From here only the handler can hold the callback. If it kept no reference, the callback's
  // destructor refuses the load.
  if (answer == RV_CONTINUE_ASYNC) return;
  // Without this the destructor would post a refusal on top of the answer given by the return
  // value.
  callback->Disarm();
  AfterBeforeResourceLoad(answer == RV_CONTINUE);
}

void ResourceLoader::AfterBeforeResourceLoad(bool allow) {
  CEF_REQUIRE_IO_THREAD();
  if (finished_) return;
  if (!allow) {
    Fail(ERR_ABORTED);
    return;
  }
  AskResourceHandler();
}

// The first to supply a handler wins: the client's request handler, then the scheme handler
// factories. The network comes last, and only for http and https.
void ResourceLoader::AskResourceHandler() {
  CefRefPtr<CefRequestHandler> request_handler =
      params_.client ? params_.client->GetRequestHandler() : nullptr;
  CefRefPtr<CefResourceHandler> handler;
  if (request_handler)
    handler = request_handler->GetResourceHandler(params_.browser, params_.frame, request_);
  if (!handler) handler = CreateSchemeHandler(params_.browser, params_.frame, request_);
  if (handler) {
    UseHandler(handler);
    return;
  }
  if (!IsNetworkScheme(SplitUrl(result_.url).scheme)) {
    Fail(ERR_UNKNOWN_URL_SCHEME);
    return;
  }
  CefRefPtr<CefRequest> network_request = CefRequest::Create();
  CefRequest::HeaderMap headers;
  request_->GetHeaderMap(headers);
  network_request->Set(request_->GetURL(), request_->GetMethod(), request_->GetPostData(),
                       headers);
  // Each redirect goes through the loading path again, so that its target is checked and, for
  // a main frame, committed as the document's URL.
  network_request->SetFlags(request_->GetFlags() | UR_FLAG_STOP_ON_REDIRECT);
  url_request_ =
      CefURLRequest::Create(network_request, new NetworkLoadClient(this), params_.request_context);
  if (!url_request_) Fail(ERR_FAILED);
}

void ResourceLoader::OnNetworkComplete(CefRefPtr<CefURLRequest> request, const std::string& body) {
  CEF_REQUIRE_IO_THREAD();
  // Dropped before the check below, so that a cancelled load lets go of its request too.
  url_request_ = nullptr;
  if (finished_) return;
  if (request->GetRequestStatus() != UR_SUCCESS) {
    int error = request->GetRequestError();
    if (request->GetRequestStatus() == UR_CANCELED) error = ERR_ABORTED;
    // An error_code of 0 means success, so a failed request that reports ERR_NONE is turned into
    // ERR_FAILED.
    Fail(error != ERR_NONE ? error : ERR_FAILED);
    return;
  }
  CefRefPtr<CefResponse> response = request->GetResponse();
  // The redirect target is read through the implementation class. A null or different response
  // fails the cast and is treated as no redirect.
  if (auto* network_response = dynamic_cast<ResponseImpl*>(response.get())) {
    const std::string target = network_response->GetRedirectUrl();
    if (!target.empty()) {
      // A network response can redirect only to http or https; any other scheme ends the load
      // here.
      if (!IsNetworkScheme(SplitUrl(target).scheme)) {
        Fail(ERR_UNSAFE_REDIRECT);
        return;
      }
      Redirect(target);
      return;
    }
  }
  if (response) {
    result_.http_status = response->GetStatus();
    result_.status_text = response->GetStatusText().ToString();
    result_.mime_type = response->GetMimeType().ToString();
  }
  result_.body = body;
  Finish();
}

// A true return means the callback will answer, now or later; even an immediate Continue is
// posted, so AfterProcessRequest never runs inside ProcessRequest. A false return refuses the
// request.
void ResourceLoader::UseHandler(CefRefPtr<CefResourceHandler> handler) {
  handler_ = handler;
  CefRefPtr<LoaderResourceCallback> callback = new LoaderResourceCallback(this, step_, false);
  if (!handler_->ProcessRequest(request_, callback.get())) {
    callback->Disarm();
    handler_ = nullptr;
    Fail(ERR_ABORTED);
  }
}

void ResourceLoader::AfterProcessRequest(int step, bool proceed) {
  CEF_REQUIRE_IO_THREAD();
  if (finished_ || step != step_ || !handler_) return;
  if (!proceed) {
    Fail(ERR_ABORTED);
    return;
  }
  CefRefPtr<CefResponse> response = CefResponse::Create();
  int64 length = -1;
  CefString redirect_url;
  handler_->GetResponseHeaders(response, length, redirect_url);
  // A redirect is looked at before the error and the status, so those are ignored when a target is
  // given.
  if (!redirect_url.empty()) {
    Redirect(redirect_url.ToString());
    return;
  }
  if (response->GetError() != ERR_NONE) {
    Fail(response->GetError());
    return;
  }
  // A handler that sets no status counts as 200.
  result_.http_status = response->GetStatus() != 0 ? response->GetStatus() : 200;
  result_.status_text = response->GetStatusText().ToString();
  result_.mime_type = response->GetMimeType().ToString();
  ReadBody(step_);
}

// Reads until the handler reports the end or has no data yet. If a handler fills the buffer, a
// body of 150000 bytes arrives as 65536, 65536 and 18928, and the next call returns false and
// finishes the load. After a pause, Continue enters here again and appends to the same body.
void ResourceLoader::ReadBody(int step) {
  CEF_REQUIRE_IO_THREAD();
  if (finished_ || step != step_ || !handler_) return;
  char buffer[kReadChunk];
  for (;;) {
    int bytes_read = 0;
    // Each read needs its own callback, because a callback answers only once.
    CefRefPtr<LoaderResourceCallback> callback = new LoaderResourceCallback(this, step_, true);
    if (!handler_->ReadResponse(buffer, kReadChunk, bytes_read, callback.get())) {
      callback->Disarm();
      Finish();
      return;
    }
    if (bytes_read <= 0) return;  // the handler continues through |callback|
    // The data came synchronously; left armed, the callback would cancel the load when it is
    // dropped.
    callback->Disarm();
    result_.body.append(buffer, static_cast<size_t>(bytes_read));
  }
}

void ResourceLoader::Redirect(const std::string& url) {
  if (++redirects_ > kMaxRedirects) {
    Fail(ERR_TOO_MANY_REDIRECTS);
    return;
  }
  CefRefPtr<CefRequestHandler> handler =
      params_.client ? params_.client->GetRequestHandler() : nullptr;
  // Only a main frame with a request handler needs the check; other loads go straight on.
  if (params_.resource_type != RT_MAIN_FRAME || !handler) {
    FollowRedirect(url);
    return;
  }
  // A main frame's redirect is a navigation the request handler may refuse, on the UI thread
  // as every navigation. Answers of the step left behind no longer count.
  const int step = ++step_;
  CefRefPtr<ResourceLoader> self = this;
  CefRefPtr<CefRequest> request = MakeRequest(params_, url);
  const bool posted = CefPostTask(TID_UI, std::function<void()>([self, handler, request, url,
                                                                  step] {
    // True from OnBeforeBrowse refuses the navigation. The verdict is posted back, since the
    // loader's state belongs to the IO thread.
    const bool refused =
        handler->OnBeforeBrowse(self->params_.browser, self->params_.frame, request, true);
    CefPostTask(TID_IO, std::function<void()>([self, url, step, refused] {
                  self->AfterRedirectChecked(step, url, !refused);
                }));
  }));
  if (!posted) Fail(ERR_ABORTED);
}

void ResourceLoader::AfterRedirectChecked(int step, const std::string& url, bool allow) {
  CEF_REQUIRE_IO_THREAD();
  // The load may have been cancelled while the UI thread was deciding.
  if (finished_ || step != step_) return;
  if (!allow) {
    Fail(ERR_ABORTED);
    return;
  }
  FollowRedirect(url);
}

void ResourceLoader::FollowRedirect(const std::string& url) {
  // Starts from an empty result, so no status, type or body of the redirecting answer reaches the
  // final one.
  result_ = LoadResult();
  result_.url = url;
  Begin();
}

// Keeps the URL in the result but clears the status and any part of the body already read, so a
// load that breaks off halfway delivers no partial data.
void ResourceLoader::Fail(int error_code) {
  if (handler_) handler_->Cancel();
  handler_ = nullptr;
  result_.error_code = error_code;
  result_.http_status = 0;
  result_.body.clear();
  Finish();
}

void ResourceLoader::Finish() {
  if (finished_) return;
  finished_ = true;
  handler_ = nullptr;
  url_request_ = nullptr;
  // Moved out before the call, so |done| runs at most once and what it captured is released when
  // this returns.
  LoadDone done = std::move(done_);
  done_ = nullptr;
  if (done) done(result_);
}

}  // namespace cefengine
