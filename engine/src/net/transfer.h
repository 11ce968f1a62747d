// One HTTP(S) exchange carried out with libcurl on a network worker thread.

#ifndef CEF_ENGINE_SRC_NET_TRANSFER_H_
#define CEF_ENGINE_SRC_NET_TRANSFER_H_

#include <curl/curl.h>

#include <chrono>
#include <functional>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "include/cef_base.h"
#include "include/internal/cef_types_net.h"
#include "src/net/net_settings.h"
#include "src/net/transfer_control.h"

namespace cefengine {

struct TransferRequest {
  std::string url;
  std::string method = "GET";
  bool has_body = false;
  std::string body;
  // "Name: value" lines.
  std::vector<std::string> headers;
  // False when a redirect's 3xx response is the answer (its target in redirect_url).
  bool follow_redirects = true;
  NetworkTimeouts timeouts;
  std::string user_agent;
  // An extra certificate authority; the system's (the default folder) stay trusted.
  std::string ca_file;
};

struct TransferResponse {
  int status = 0;
  std::string status_text;
  std::vector<std::pair<std::string, std::string>> headers;
  std::string mime_type;
  // -1 when the response announced no length.
  int64_t content_length = -1;
  bool chunked = false;
  // The absolute URL a 3xx response of a transfer that does not follow redirects names.
  std::string redirect_url;
};

// Receives a transfer's events on the worker thread. Each returns false when
// the receiver can no longer take them; the transfer then stops.
class TransferDelegate : public virtual CefBase {
 public:
  virtual bool OnTransferResponse(const TransferResponse& response) = 0;
  // |current| counts the body bytes so far, this chunk included.
  virtual bool OnTransferData(std::string chunk, int64_t current, int64_t total) = 0;
  // The last event.
  virtual void OnTransferComplete(cef_urlrequest_status_t status, cef_errorcode_t error) = 0;
};

class Transfer {
 public:
  Transfer(TransferRequest request,
           std::shared_ptr<TransferControl> control,
           CefRefPtr<TransferDelegate> delegate);
  ~Transfer();

  // Worker thread. |easy| is the worker's handle, reset here; |share| holds
  // the connections, DNS entries and TLS sessions of every transfer.
  void Run(CURL* easy, CURLSH* share);

  // The same in steps, for a thread that drives many transfers at once. Begin is false when
  // the transfer ended at once (its completion was sent); otherwise |easy| is ready to
  // perform, and Finish takes curl's result.
  bool Begin(CURL* easy, CURLSH* share);
  void Finish(CURLcode result);
  // Before Begin: the transfer never blocks its thread; with too much data waiting for the
  // client it pauses instead, until CanResume. |wake| (any thread) has the thread look at
  // CanResume soon, once the client took enough.
  void DriveWithoutBlocking(std::function<void()> wake);
  bool CanResume();
  void Resumed();
  // True once the transfer went without progress for longer than its time-outs allow (its
  // failure is then a time-out).
  bool Stalled(std::chrono::steady_clock::time_point now);
  bool IsCanceled();

 private:
  static size_t OnHeaderLine(char* data, size_t size, size_t count, void* self);
  static size_t OnBody(char* data, size_t size, size_t count, void* self);
  static int OnProgress(void* self, curl_off_t dltotal, curl_off_t dlnow, curl_off_t ultotal,
                        curl_off_t ulnow);

  // Nothing is sent for a URL the network must not touch.
  bool CheckUrl(cef_errorcode_t& error);
  // The request's header lines; null when the list cannot be made.
  curl_slist* HeaderList() const;
  // False when the transfer cannot be set up safely.
  bool Configure(CURL* easy, CURLSH* share, curl_slist* headers);
  bool SendResponseOnce();
  bool Deliver(std::string chunk);
  bool DeliverHeld();
  cef_errorcode_t ErrorFor(CURL* easy, CURLcode result);
  void Complete(cef_urlrequest_status_t status, cef_errorcode_t error);

  TransferRequest request_;
  std::shared_ptr<TransferControl> control_;
  CefRefPtr<TransferDelegate> delegate_;

  CURL* easy_ = nullptr;
  curl_slist* headers_ = nullptr;
  bool without_blocking_ = false;
  bool paused_ = false;
  TransferResponse response_;
  bool response_sent_ = false;
  int64_t received_ = 0;
  // A small body of announced length goes to the client in one piece with
  // the completion, which saves the client's thread a wake-up per file.
  std::string held_;
  bool stalled_ = false;
  bool receiver_gone_ = false;
  curl_off_t last_dlnow_ = 0;
  curl_off_t last_ulnow_ = 0;
  std::chrono::steady_clock::time_point last_activity_;
  char error_text_[CURL_ERROR_SIZE] = {0};
};

}  // namespace cefengine

#endif  // CEF_ENGINE_SRC_NET_TRANSFER_H_
