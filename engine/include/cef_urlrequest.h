// Network requests made outside of any browser.

#ifndef CEF_INCLUDE_CEF_URLREQUEST_H_
#define CEF_INCLUDE_CEF_URLREQUEST_H_

#include <cstddef>
#include <cstdint>

#include "include/cef_auth_callback.h"
#include "include/cef_base.h"
#include "include/cef_request.h"
#include "include/cef_request_context.h"
#include "include/cef_response.h"
#include "include/internal/cef_types_net.h"

class CefURLRequestClient;

// A request in flight. Create it on an engine thread (UI, IO or FILE); the
// client is called on that thread only, never from inside Create. The request
// keeps itself and its client alive until OnRequestComplete has run, so the
// creator may drop the returned reference at once.
class CefURLRequest : public virtual CefBase {
 public:
  typedef cef_urlrequest_status_t Status;
  typedef cef_errorcode_t ErrorCode;

  // |request| becomes read-only. A null |request_context| means the global
  // context. Returns null when called off an engine thread or with a null
  // request or client.
  static CefRefPtr<CefURLRequest> Create(
      CefRefPtr<CefRequest> request,
      CefRefPtr<CefURLRequestClient> client,
      CefRefPtr<CefRequestContext> request_context);

  virtual CefRefPtr<CefRequest> GetRequest() = 0;
  virtual CefRefPtr<CefURLRequestClient> GetClient() = 0;

  // UR_IO_PENDING until the request is complete. Any HTTP response counts as
  // UR_SUCCESS; its status code is on the response.
  virtual Status GetRequestStatus() = 0;
  virtual ErrorCode GetRequestError() = 0;

  // Null until the response headers arrived.
  virtual CefRefPtr<CefResponse> GetResponse() = 0;

  // Ends the request with UR_CANCELED; OnRequestComplete follows once, later.
  // Does nothing once the request is complete.
  virtual void Cancel() = 0;
};

// Receives the progress and outcome of a URL request, on the thread that
// created it.
class CefURLRequestClient : public virtual CefBase {
 public:
  // Called once, last. The request's status and error tell the outcome.
  virtual void OnRequestComplete(CefRefPtr<CefURLRequest> request) = 0;

  virtual void OnUploadProgress(CefRefPtr<CefURLRequest> request,
                                int64_t current,
                                int64_t total) = 0;

  // |total| is -1 when the response announced no length.
  virtual void OnDownloadProgress(CefRefPtr<CefURLRequest> request,
                                  int64_t current,
                                  int64_t total) = 0;

  // One chunk of the body, as it arrives; the data is valid for the call only.
  virtual void OnDownloadData(CefRefPtr<CefURLRequest> request,
                              const void* data,
                              size_t data_length) = 0;

  // Return true and call |callback| later to answer an authentication
  // challenge; false cancels the challenge.
  virtual bool GetAuthCredentials(bool isProxy,
                                  const CefString& host,
                                  int port,
                                  const CefString& realm,
                                  const CefString& scheme,
                                  CefRefPtr<CefAuthCallback> callback) = 0;
};

#endif  // CEF_INCLUDE_CEF_URLREQUEST_H_
