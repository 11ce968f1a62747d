/*
 * Serves a CefStreamReader as the response to a request. ProcessRequest continues at once because
 * the status, type and headers are known from construction; GetResponseHeaders then passes them
 * on, and ReadResponse pulls the body from the stream in pieces. The methods run on the IO thread.
 */
#include "include/wrapper/cef_stream_resource_handler.h"

#include "include/wrapper/cef_helpers.h"

CefStreamResourceHandler::CefStreamResourceHandler(const CefString& mime_type,
                                                   CefRefPtr<CefStreamReader> stream)
    : status_code_(200), status_text_("OK"), mime_type_(mime_type), stream_(stream) {}

CefStreamResourceHandler::CefStreamResourceHandler(int status_code, const CefString& status_text,
                                                   const CefString& mime_type,
                                                   CefResponse::HeaderMap header_map,
                                                   CefRefPtr<CefStreamReader> stream)
    : status_code_(status_code),
      status_text_(status_text),
      mime_type_(mime_type),
      header_map_(std::move(header_map)),
      stream_(stream) {}

bool CefStreamResourceHandler::ProcessRequest(CefRefPtr<CefRequest> /*request*/,
                                              CefRefPtr<CefCallback> callback) {
  CEF_REQUIRE_IO_THREAD();
  callback->Continue();
  return true;
}

void CefStreamResourceHandler::GetResponseHeaders(CefRefPtr<CefResponse> response,
                                                  int64& response_length,
                                                  CefString& /*redirectUrl*/) {
  CEF_REQUIRE_IO_THREAD();
  response->SetStatus(status_code_);
  response->SetStatusText(status_text_);
  response->SetMimeType(mime_type_);
  if (!header_map_.empty()) response->SetHeaderMap(header_map_);
  // -1 stands for an unknown length, so the body is read until ReadResponse returns false. Without
  // a stream the body is empty and its length is known to be 0.
  response_length = stream_ ? -1 : 0;
}

bool CefStreamResourceHandler::ReadResponse(void* data_out, int bytes_to_read, int& bytes_read,
                                            CefRefPtr<CefCallback> /*callback*/) {
  CEF_REQUIRE_IO_THREAD();
  bytes_read = 0;
  if (!stream_ || bytes_to_read <= 0) return false;
  size_t read = stream_->Read(data_out, 1, static_cast<size_t>(bytes_to_read));
  bytes_read = static_cast<int>(read);
  // A read of 0 bytes ends the response, so false is returned together with a count of 0.
  return bytes_read > 0;
}

void CefStreamResourceHandler::Cancel() { CEF_REQUIRE_IO_THREAD(); }
