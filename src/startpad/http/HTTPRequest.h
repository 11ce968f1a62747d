#ifndef STARTPAD_HTTP_HTTPREQUEST_H_
#define STARTPAD_HTTP_HTTPREQUEST_H_

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <ostream>
#include <sstream>
#include <string>

#include "startpad/http/HTTPRequestInternal.h"

enum HTTPMethod : int32_t {
  GET = 0,
  POST = 1,
  PUT = 2,
  DELETE = 3,
};

enum HTTPRequestState : int32_t {
  IDLE = 0,
  SENDING = 1,
  // The server's answer arrived completely, whatever its status.
  FINISHED = 2,
  ABORTED = 3,
  // The only state that is tried again.
  FAILED = 4,
};

// The startpad's blocking HTTP client. `send` returns once the transfer has finished, failed
// on every try or been aborted; the body has then been written to the output stream. A status
// of 404 or 500 is a finished transfer: the callers judge the status.
class HTTPRequest {
 public:
  explicit HTTPRequest(const std::string& url);
  ~HTTPRequest();

  HTTPRequest(const HTTPRequest&) = delete;
  HTTPRequest& operator=(const HTTPRequest&) = delete;

  void setNumberOfDownloadTries(int tries);
  // The connect time-out, and how long a transfer may pass without receiving anything.
  void setTimeOut(uint32_t milliseconds);
  // The body goes to |stream| instead of `response`; it must outlive the transfer. Each try
  // starts writing where the stream stood when `send` began.
  void setOutputStream(std::ostream& stream);
  void send();
  // From any thread: ends the running try and every further one. No effect before `send` or
  // after it has returned.
  void abort();
  // "a=1; b=2;" for the cookies a=1 and b=2.
  std::string getCookieDataAsString() const;

  std::string url;
  std::string body;
  std::string contentType;
  HTTPMethod method;
  int32_t status;
  std::atomic<HTTPRequestState> state;
  std::stringstream response;
  std::ostream* outputStream;
  int32_t attempts;
  std::unique_ptr<HTTPRequestInternal> internal;
  std::map<std::string, std::string> cookies;
  // (bytes received in this try, expected length or the largest value when none is known),
  // called on the thread that runs `send`.
  std::function<void(uint64_t, uint64_t)> progressCallback;
  int32_t tries;
};

#endif  // STARTPAD_HTTP_HTTPREQUEST_H_
