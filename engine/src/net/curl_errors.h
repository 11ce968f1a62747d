// The engine's network error for a failed libcurl transfer.

#ifndef CEF_ENGINE_SRC_NET_CURL_ERRORS_H_
#define CEF_ENGINE_SRC_NET_CURL_ERRORS_H_

#include <curl/curl.h>

#include <string>

#include "include/internal/cef_types_net.h"

namespace cefengine {

struct CurlFailure {
  CURLcode code = CURLE_OK;
  // The socket error behind the failure, 0 when there is none.
  long os_errno = 0;
  // The failure happened after following at least one redirect.
  bool redirected = false;
  // The response being read used chunked encoding.
  bool chunked = false;
  // libcurl's own description, for the few cases its code leaves open.
  std::string text;
};

cef_errorcode_t ErrorFromCurl(const CurlFailure& failure);

}  // namespace cefengine

#endif  // CEF_ENGINE_SRC_NET_CURL_ERRORS_H_
