// A URL request whose outcome a test sets by hand, for driving request
// clients through outcomes a loopback server cannot produce (an unknown host,
// an odd request status).

#ifndef TESTS_SUPPORT_HTTP_FAKEURLREQUEST_H_
#define TESTS_SUPPORT_HTTP_FAKEURLREQUEST_H_

#include <string>

#include "include/cef_urlrequest.h"

namespace test {

class FakeURLRequest : public CefURLRequest {
 public:
  FakeURLRequest(const std::string& url,
                 cef_urlrequest_status_t status,
                 cef_errorcode_t error = ERR_NONE,
                 int httpStatus = 0,
                 const std::string& statusText = "");

  CefRefPtr<CefRequest> GetRequest() override { return request_; }
  CefRefPtr<CefURLRequestClient> GetClient() override { return nullptr; }
  Status GetRequestStatus() override { return status_; }
  ErrorCode GetRequestError() override { return error_; }
  CefRefPtr<CefResponse> GetResponse() override { return response_; }
  void Cancel() override { ++cancel_count_; }

  int cancel_count() const { return cancel_count_; }

 private:
  CefRefPtr<CefRequest> request_;
  CefRefPtr<CefResponse> response_;
  Status status_;
  ErrorCode error_;
  int cancel_count_ = 0;

  IMPLEMENT_REFCOUNTING(FakeURLRequest);
};

}  // namespace test

#endif  // TESTS_SUPPORT_HTTP_FAKEURLREQUEST_H_
