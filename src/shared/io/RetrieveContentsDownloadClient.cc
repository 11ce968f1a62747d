/*
 * Gathers the body piece by piece and settles the promise once, with the body or with a failure
 * text. The settled flag guards both callbacks, because setting a promise a second time throws.
 */
#include "shared/io/RetrieveContentsDownloadClient.h"

#include <boost/exception_ptr.hpp>

#include "include/wrapper/cef_helpers.h"
#include "shared/io/FileDownloadClient.h"

void RetrieveContentsDownloadClient::OnDownloadData(CefRefPtr<CefURLRequest> request,
                                                    const void* data,
                                                    size_t length) {
  CEF_REQUIRE_IO_THREAD();
  if (settled)
    return;
  // A body of exactly 65536 bytes still passes; one byte more fails before anything of that piece
  // is appended.
  if (body.size() + length > kMaxBodySize) {
    // Failing comes before the cancel, so a completion that the cancel brings about finds the
    // client settled and cannot replace this reason.
    Fail("Response is larger than " + std::to_string(kMaxBodySize) + " bytes");
    request->Cancel();
    return;
  }
  body.append(static_cast<const char*>(data), length);
}

void RetrieveContentsDownloadClient::OnRequestComplete(CefRefPtr<CefURLRequest> request) {
  CEF_REQUIRE_IO_THREAD();
  if (settled)
    return;
  if (request->GetRequestStatus() != UR_SUCCESS) {
    Fail(FileDownloadClient::ErrorCodeToString(request->GetRequestError()));
    return;
  }
  CefRefPtr<CefResponse> response = request->GetResponse();
  // Without a response the status is 0, which falls outside 200 to 299 and fails as "HTTP 0: ".
  const int status = response ? response->GetStatus() : 0;
  if (status < 200 || status > 299) {
    Fail("HTTP " + std::to_string(status) + ": " +
         (response ? response->GetStatusText().ToString() : std::string()));
    return;
  }
  settled = true;
  promise.set_value(body);
}

void RetrieveContentsDownloadClient::Fail(const std::string& text) {
  settled = true;
  promise.set_exception(boost::copy_exception(text));
}

void RetrieveContentsDownloadClient::OnDownloadProgress(CefRefPtr<CefURLRequest>,
                                                        int64_t,
                                                        int64_t) {}

boost::future<std::string> RetrieveContentsDownloadClient::GetFuture() {
  return promise.get_future();
}
