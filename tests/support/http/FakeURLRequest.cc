/*
 * Builds the request and, when an HTTP status is given, the response that the fake hands out.
 */
#include "support/http/FakeURLRequest.h"

namespace test {

FakeURLRequest::FakeURLRequest(const std::string& url,
                               cef_urlrequest_status_t status,
                               cef_errorcode_t error,
                               int httpStatus,
                               const std::string& statusText)
    : status_(status), error_(error) {
  request_ = CefRequest::Create();
  request_->SetURL(url);
  // Zero stands for no answer at all: response_ stays null, and GetResponse returns null.
  if (httpStatus != 0) {
    response_ = CefResponse::Create();
    response_->SetStatus(httpStatus);
    response_->SetStatusText(statusText);
  }
}

}  // namespace test
