// The engine's CefURLRequest: runs the request as a transfer on a network
// worker and hands every event to the client on the creating thread.

#ifndef CEF_ENGINE_SRC_NET_URL_REQUEST_IMPL_H_
#define CEF_ENGINE_SRC_NET_URL_REQUEST_IMPL_H_

#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "include/cef_task.h"
#include "include/cef_urlrequest.h"
#include "src/net/transfer.h"
#include "src/net/transfer_control.h"

namespace cefengine {

class URLRequestImpl : public CefURLRequest, public TransferDelegate {
 public:
  URLRequestImpl(CefRefPtr<CefRequest> request,
                 CefRefPtr<CefURLRequestClient> client,
                 CefRefPtr<CefTaskRunner> client_runner);

  // Hands the request to the network; the client hears of it later.
  void Start();

  // CefURLRequest, any thread.
  CefRefPtr<CefRequest> GetRequest() override;
  CefRefPtr<CefURLRequestClient> GetClient() override;
  Status GetRequestStatus() override;
  ErrorCode GetRequestError() override;
  CefRefPtr<CefResponse> GetResponse() override;
  void Cancel() override;

  // Any thread: what the request and its transfer share (DownloadBacklog reaches it).
  const std::shared_ptr<TransferControl>& control() const { return control_; }

  // TransferDelegate, network worker thread.
  bool OnTransferResponse(const TransferResponse& response) override;
  bool OnTransferData(std::string chunk, int64_t current, int64_t total) override;
  void OnTransferComplete(cef_urlrequest_status_t status, cef_errorcode_t error) override;

 private:
  TransferRequest Describe();
  bool PostToClient(std::function<void()> work);

  // Client thread.
  void DeliverResponse(CefRefPtr<CefResponse> response);
  void DeliverData(const std::string& chunk, int64_t current, int64_t total);
  void DeliverCompletion(Status status, ErrorCode error);
  bool Finished();

  // Lets go of the client and of the request's hold on itself. Runs on the
  // worker only when the client's thread no longer takes tasks.
  void Abandon();
  // Posts the request's completion to the client's thread.
  void PostCompletion(Status status, ErrorCode error);

  CefRefPtr<CefRequest> request_;
  CefRefPtr<CefTaskRunner> client_runner_;
  std::shared_ptr<TransferControl> control_;
  const bool deliver_data_;

  std::mutex lock_;
  CefRefPtr<CefURLRequestClient> client_;
  CefRefPtr<CefResponse> response_;
  Status status_ = UR_IO_PENDING;
  ErrorCode error_ = ERR_NONE;
  bool canceled_ = false;
  bool completed_ = false;
  // Held until the completion was delivered.
  CefRefPtr<URLRequestImpl> self_;

  IMPLEMENT_REFCOUNTING(URLRequestImpl);
};

}  // namespace cefengine

#endif  // CEF_ENGINE_SRC_NET_URL_REQUEST_IMPL_H_
