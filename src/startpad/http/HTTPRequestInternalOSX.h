#ifndef STARTPAD_HTTP_HTTPREQUESTINTERNALOSX_H_
#define STARTPAD_HTTP_HTTPREQUESTINTERNALOSX_H_

#include <cstdint>
#include <mutex>
#include <ostream>
#include <string>

#include <curl/curl.h>

#include "startpad/http/HTTPRequest.h"
#include "startpad/http/HTTPRequestInternal.h"

// Runs an `HTTPRequest`'s tries with libcurl on the thread that sends. Certificates are always
// verified; $TESSARION_CA_FILE adds a certificate authority to the system's.
class HTTPRequestInternalOSX : public HTTPRequestInternal {
 public:
  explicit HTTPRequestInternalOSX(HTTPRequest& request);
  ~HTTPRequestInternalOSX() override;

  void setTimeout(uint32_t milliseconds) override;
  void send() override;
  void abort() override;

 private:
  struct Try;

  // Runs one try to its end; the state it ends in.
  HTTPRequestState runTry();
  void rewindOutput(std::ostream::pos_type start);
  void configure(CURL* easy, Try& attempt, curl_slist* headers);
  curl_slist* buildHeaders() const;
  bool abortRequested();
  static size_t onData(char* bytes, size_t size, size_t count, void* userData);

  HTTPRequest& request;
  uint32_t timeoutMs;

  // Guards what `abort` reaches from another thread.
  std::mutex mutex;
  bool sending = false;
  bool aborted = false;
  CURLM* multi = nullptr;
};

#endif  // STARTPAD_HTTP_HTTPREQUESTINTERNALOSX_H_
