#ifndef SHARED_IO_RETRIEVECONTENTSDOWNLOADCLIENT_H_
#define SHARED_IO_RETRIEVECONTENTSDOWNLOADCLIENT_H_

#include <cstddef>
#include <cstdint>
#include <string>

#include <boost/thread/future.hpp>

#include "include/cef_urlrequest.h"
#include "shared/io/DownloadRequestClient.h"

// Collects a small response body (a digest companion file) in memory and
// hands it over through a future. A failure arrives as an exception whose
// object is a string with the failure text. Runs on the IO thread.
class RetrieveContentsDownloadClient : public DownloadRequestClient {
 public:
  // Companion files hold a digest; a body beyond this is not one and is not
  // kept in memory.
  static constexpr size_t kMaxBodySize = 64 * 1024;

  void OnRequestComplete(CefRefPtr<CefURLRequest> request) override;
  void OnDownloadProgress(CefRefPtr<CefURLRequest> request,
                          int64_t current,
                          int64_t total) override;
  void OnDownloadData(CefRefPtr<CefURLRequest> request, const void* data, size_t length) override;

  boost::future<std::string> GetFuture();

 private:
  void Fail(const std::string& text);

  std::string body;
  boost::promise<std::string> promise;
  bool settled = false;

  IMPLEMENT_REFCOUNTING(RetrieveContentsDownloadClient);
};

#endif  // SHARED_IO_RETRIEVECONTENTSDOWNLOADCLIENT_H_
