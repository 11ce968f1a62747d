#ifndef SHARED_IO_DOWNLOADREQUESTCLIENT_H_
#define SHARED_IO_DOWNLOADREQUESTCLIENT_H_

#include <cstdint>

#include "include/cef_urlrequest.h"

// What the launcher's download clients share: they upload nothing and never
// hand out credentials, so an authentication challenge is refused.
class DownloadRequestClient : public CefURLRequestClient {
 public:
  void OnUploadProgress(CefRefPtr<CefURLRequest>, int64_t, int64_t) override {}
  bool GetAuthCredentials(bool,
                          const CefString&,
                          int,
                          const CefString&,
                          const CefString&,
                          CefRefPtr<CefAuthCallback>) override {
    return false;
  }
};

#endif  // SHARED_IO_DOWNLOADREQUESTCLIENT_H_
