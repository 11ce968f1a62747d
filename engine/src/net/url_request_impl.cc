/*
 * Runs one URL request as a network transfer and turns the transfer's callbacks into tasks on the
 * task runner of the creating thread. Create builds the object and calls Start, which copies the
 * request into a TransferRequest and gives the transfer to the IO thread's driver or to the worker
 * pool. Response, data and completion come back through the OnTransfer methods, which post them to
 * the Deliver methods. lock_ guards the client, response, status, error and flags, since the
 * getters and Cancel may run on other threads. The reference to itself taken in Start keeps the
 * object alive until DeliverCompletion or Abandon takes it out.
 */
#include "src/net/url_request_impl.h"

#include <atomic>
#include <memory>

#include "include/base/cef_logging.h"
#include "include/wrapper/cef_closure_task.h"
#include "src/net/net_settings.h"
#include "src/net/request_impl.h"
#include "src/net/response_impl.h"
#include "src/net/transfer_driver.h"
#include "src/net/transfer_pool.h"

namespace cefengine {

namespace {

// Gives the worker room for more data once a chunk left the queue, whether
// it was delivered or dropped with its task.
class QueuedBytes {
 public:
  QueuedBytes(std::shared_ptr<TransferControl> control, size_t bytes)
      : control_(std::move(control)), bytes_(bytes) {}
  // Runs on whichever thread drops the last holder: the client's thread after delivery, or the
  // posting thread when the task was refused. The shared control_ is still valid then, even if the
  // request has already gone.
  ~QueuedBytes() { control_->Consumed(bytes_); }
  // A copy would report the same bytes a second time from its own destructor, so holders share one
  // object through a shared_ptr instead.
  QueuedBytes(const QueuedBytes&) = delete;
  QueuedBytes& operator=(const QueuedBytes&) = delete;

 private:
  std::shared_ptr<TransferControl> control_;
  size_t bytes_;
};

CefRefPtr<CefResponse> MakeResponse(const TransferResponse& transfer) {
  CefRefPtr<ResponseImpl> response = new ResponseImpl();
  response->SetStatus(transfer.status);
  response->SetStatusText(transfer.status_text);
  response->SetMimeType(transfer.mime_type);
  CefResponse::HeaderMap headers;
  // HeaderMap is a multimap, so a header that occurs twice, such as Set-Cookie, keeps both
  // entries.
  for (const auto& header : transfer.headers)
    headers.emplace(header.first, header.second);
  response->SetHeaderMap(headers);
  response->SetRedirectUrl(transfer.redirect_url);
  response->SetReadOnly();
  return response.get();
}

}  // namespace

// The request must not be null, because its flags are read here. UR_FLAG_NO_DOWNLOAD_DATA is fixed
// at this point for the whole transfer; it turns off the data calls but not the progress calls.
URLRequestImpl::URLRequestImpl(CefRefPtr<CefRequest> request,
                               CefRefPtr<CefURLRequestClient> client,
                               CefRefPtr<CefTaskRunner> client_runner)
    : request_(request),
      client_runner_(client_runner),
      control_(std::make_shared<TransferControl>()),
      deliver_data_((request->GetFlags() & UR_FLAG_NO_DOWNLOAD_DATA) == 0),
      client_(client) {}

void URLRequestImpl::Start() {
  // The description is taken before the request is marked as sent, and the transfer works from it
  // rather than from request_.
  TransferRequest description = Describe();
  if (auto* impl = dynamic_cast<RequestImpl*>(request_.get()))
    impl->MarkSent();
  {
    // The self reference must be in place before the transfer is handed over. From then on another
    // thread may already fail to post the completion and call Abandon; a reference set after that
    // would never be cleared, and the request would never be freed.
    std::lock_guard<std::mutex> guard(lock_);
    self_ = this;
  }
  auto transfer = std::make_unique<Transfer>(std::move(description), control_, this);
  // A request of the IO thread runs in the IO thread's loop, which delivers its events too:
  // no thread in between.
  if (CefCurrentlyOn(TID_IO)) {
    // The driver can be null even on the IO thread. The transfer has not been moved in that case
    // and goes to the pool below.
    if (std::shared_ptr<TransferDriver> driver = TransferDriver::ForIoThread()) {
      driver->Start(std::move(transfer));
      return;
    }
  }
  TransferPool::Get().Start(std::move(transfer));
}

TransferRequest URLRequestImpl::Describe() {
  TransferRequest description;
  description.url = request_->GetURL().ToString();
  description.method = request_->GetMethod().ToString();
  CefRequest::HeaderMap headers;
  request_->GetHeaderMap(headers);
  bool has_user_agent = false;
  for (const auto& header : headers) {
    std::string name = header.first.ToString();
    has_user_agent = has_user_agent || name == "User-Agent" || name == "user-agent";
    description.headers.push_back(name + ": " + header.second.ToString());
  }
  if (CefRefPtr<CefPostData> post_data = request_->GetPostData()) {
    // Kept apart from the bytes, so that post data which flattens to nothing still counts as a
    // body.
    description.has_body = true;
    if (auto* impl = dynamic_cast<PostDataImpl*>(post_data.get()))
      description.body = impl->Flatten();
  }
  description.follow_redirects = (request_->GetFlags() & UR_FLAG_STOP_ON_REDIRECT) == 0;
  description.timeouts = GetNetworkTimeouts();
  description.ca_file = GetNetworkCaFile();
  if (!has_user_agent)
    description.user_agent = GetNetworkUserAgent();
  return description;
}

// Needs no lock: request_ is set in the constructor and not reassigned afterwards.
CefRefPtr<CefRequest> URLRequestImpl::GetRequest() {
  return request_;
}

// Gives null once Abandon has dropped the client. Must not be called with lock_ held, because
// std::mutex is not recursive.
CefRefPtr<CefURLRequestClient> URLRequestImpl::GetClient() {
  std::lock_guard<std::mutex> guard(lock_);
  return client_;
}

// Stays UR_IO_PENDING until DeliverCompletion has run. After Cancel it therefore changes only when
// the posted completion reaches the client's thread.
CefURLRequest::Status URLRequestImpl::GetRequestStatus() {
  std::lock_guard<std::mutex> guard(lock_);
  return status_;
}

CefURLRequest::ErrorCode URLRequestImpl::GetRequestError() {
  std::lock_guard<std::mutex> guard(lock_);
  return error_;
}

// Null until DeliverResponse has run, and still null at the end if the request was cancelled or
// failed before that.
CefRefPtr<CefResponse> URLRequestImpl::GetResponse() {
  std::lock_guard<std::mutex> guard(lock_);
  return response_;
}

void URLRequestImpl::Cancel() {
  {
    std::lock_guard<std::mutex> guard(lock_);
    if (canceled_ || completed_)
      return;
    canceled_ = true;
  }
  // Both calls are made after the lock is released. If the client's thread refuses the completion,
  // PostCompletion ends in Abandon on this same thread, which takes lock_ again and would
  // deadlock.
  control_->Cancel();
  PostCompletion(UR_CANCELED, ERR_ABORTED);
}

bool URLRequestImpl::OnTransferResponse(const TransferResponse& response) {
  CefRefPtr<URLRequestImpl> self(this);
  // Built here, on the transfer's side, so the posted task does not refer to the transfer's own
  // response object after this call returns.
  CefRefPtr<CefResponse> made = MakeResponse(response);
  return PostToClient([self, made] { self->DeliverResponse(made); });
}

bool URLRequestImpl::OnTransferData(std::string chunk, int64_t current, int64_t total) {
  CefRefPtr<URLRequestImpl> self(this);
  // The size has to be read before the next line moves the chunk away. A wrong count would give
  // the worker back more or less room than this chunk took up.
  auto queued = std::make_shared<QueuedBytes>(control_, chunk.size());
  // std::function needs a closure it can copy; sharing the string keeps such copies from
  // duplicating the bytes.
  auto data = std::make_shared<std::string>(std::move(chunk));
  return PostToClient([self, queued, data, current, total] {
    self->DeliverData(*data, current, total);
  });
}

void URLRequestImpl::OnTransferComplete(cef_urlrequest_status_t status, cef_errorcode_t error) {
  PostCompletion(status, error);
}

void URLRequestImpl::PostCompletion(Status status, ErrorCode error) {
  // The request keeps itself until its completion is delivered. A completion the client's
  // thread cannot take, or releases unrun because it stops, lets the request go all the same.
  struct Completion {
    CefRefPtr<URLRequestImpl> request;
    bool delivered = false;
    ~Completion() {
      if (!delivered) request->Abandon();
    }
  };
  // Shared for the same reason as the data chunk: with a Completion captured by value, each copy
  // of the closure would run the destructor, and the first undelivered copy to go would abandon
  // the request.
  auto completion = std::make_shared<Completion>();
  completion->request = this;
  PostToClient([completion, status, error] {
    completion->delivered = true;
    completion->request->DeliverCompletion(status, error);
  });
}

bool URLRequestImpl::PostToClient(std::function<void()> work) {
  return client_runner_->PostTask(CefCreateClosureTask(std::move(work)));
}

bool URLRequestImpl::Finished() {
  std::lock_guard<std::mutex> guard(lock_);
  return canceled_ || completed_;
}

// A response that arrives after Cancel is dropped, so GetResponse does not change once the request
// was cancelled.
void URLRequestImpl::DeliverResponse(CefRefPtr<CefResponse> response) {
  std::lock_guard<std::mutex> guard(lock_);
  if (!canceled_ && !completed_)
    response_ = response;
}

void URLRequestImpl::DeliverData(const std::string& chunk, int64_t current, int64_t total) {
  // This reference keeps the client alive through both calls. They are made without lock_, so the
  // client may call Cancel or the getters from inside them.
  CefRefPtr<CefURLRequestClient> client = GetClient();
  if (Finished() || !client)
    return;
  client->OnDownloadProgress(this, current, total);
  // The client may have cancelled from inside the progress call.
  if (deliver_data_ && !Finished())
    client->OnDownloadData(this, chunk.data(), chunk.size());
}

void URLRequestImpl::DeliverCompletion(Status status, ErrorCode error) {
  // Takes over the self reference and lets it go only at the end of the method, after the lock is
  // released and the client has been called.
  CefRefPtr<URLRequestImpl> keep_alive;
  CefRefPtr<CefURLRequestClient> client;
  {
    std::lock_guard<std::mutex> guard(lock_);
    // A cancellation completes the request with its own task; the transfer's
    // late completion is then dropped.
    if (completed_ || (canceled_ && status != UR_CANCELED))
      return;
    completed_ = true;
    status_ = status;
    error_ = error;
    client = client_;
    keep_alive.swap(self_);
  }
  // Called after the final values are stored, so the client reads them through the getters here,
  // and a Cancel from inside the call does nothing.
  if (client)
    client->OnRequestComplete(this);
}

void URLRequestImpl::Abandon() {
  // Both references are swapped out under the lock but released after it. Releasing the client may
  // run its destructor, which could call back into this request and would block on lock_. The swap
  // also breaks the cycle of a client that holds its own request. The client gets no completion
  // call, and the status stays as it was.
  CefRefPtr<URLRequestImpl> keep_alive;
  CefRefPtr<CefURLRequestClient> client;
  {
    std::lock_guard<std::mutex> guard(lock_);
    keep_alive.swap(self_);
    client.swap(client_);
  }
}

}  // namespace cefengine

CefRefPtr<CefURLRequest> CefURLRequest::Create(CefRefPtr<CefRequest> request,
                                               CefRefPtr<CefURLRequestClient> client,
                                               CefRefPtr<CefRequestContext> request_context) {
  // Every context shares the one network stack, so the context changes nothing here.
  (void)request_context;
  // Checked before construction, since the constructor reads the request's flags.
  if (!request || !client) {
    LOG(ERROR) << "CefURLRequest::Create needs a request and a client";
    return nullptr;
  }
  // This runner decides where the client is called, so the calling thread must have one.
  CefRefPtr<CefTaskRunner> runner = CefTaskRunner::GetForCurrentThread();
  if (!runner) {
    LOG(ERROR) << "CefURLRequest::Create called off an engine thread";
    return nullptr;
  }
  // Held here before Start, so the object survives until the return even if another thread
  // abandons the request in the meantime.
  CefRefPtr<cefengine::URLRequestImpl> url_request =
      new cefengine::URLRequestImpl(request, client, runner);
  url_request->Start();
  return url_request.get();
}
