#ifndef STARTPAD_HTTP_HTTPREQUESTINTERNAL_H_
#define STARTPAD_HTTP_HTTPREQUESTINTERNAL_H_

#include <cstdint>

// The platform part of an `HTTPRequest`, which runs its transfers.
class HTTPRequestInternal {
 public:
  virtual ~HTTPRequestInternal();

  virtual void setTimeout(uint32_t milliseconds) = 0;
  virtual void send() = 0;
  virtual void abort() = 0;
};

#endif  // STARTPAD_HTTP_HTTPREQUESTINTERNAL_H_
