/*
 * Holds a request's settings and results and passes the transfer itself to the platform object
 * behind internal. That object keeps a reference to the request and reads its fields during send,
 * so they must be set before the call.
 */
#include "startpad/http/HTTPRequest.h"

#include "startpad/http/HTTPRequestInternalOSX.h"

HTTPRequestInternal::~HTTPRequestInternal() = default;

HTTPRequest::HTTPRequest(const std::string& url)
    : url(url),
      contentType("text/plain"),
      method(GET),
      status(-100),
      state(IDLE),
      outputStream(&response),
      attempts(0),
      internal(std::make_unique<HTTPRequestInternalOSX>(*this)),
      tries(1) {}

HTTPRequest::~HTTPRequest() = default;

void HTTPRequest::setNumberOfDownloadTries(int count) {
  tries = count;
}

void HTTPRequest::setTimeOut(uint32_t milliseconds) {
  internal->setTimeout(milliseconds);
}

void HTTPRequest::setOutputStream(std::ostream& stream) {
  outputStream = &stream;
}

void HTTPRequest::send() {
  internal->send();
}

void HTTPRequest::abort() {
  internal->abort();
}

std::string HTTPRequest::getCookieDataAsString() const {
  std::string header;
  // The map is sorted by name, so the header's order does not depend on the order of insertion.
  for (const auto& [name, value] : cookies) {
    if (!header.empty())
      header += " ";
    header += name + "=" + value + ";";
  }
  return header;
}
