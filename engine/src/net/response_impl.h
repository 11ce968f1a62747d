// The engine's CefResponse.

#ifndef CEF_ENGINE_SRC_NET_RESPONSE_IMPL_H_
#define CEF_ENGINE_SRC_NET_RESPONSE_IMPL_H_

#include <mutex>
#include <string>

#include "include/cef_response.h"

namespace cefengine {

// Holds the outcome of one response as CEF's interface exposes it, plus the target of a redirect
// that was not followed. A new object is writable and reports no error, status 0 and empty texts.
// SetReadOnly takes no argument and nothing declared here reverses it, so filling in comes first.
class ResponseImpl : public CefResponse {
 public:
  bool IsReadOnly() override;
  cef_errorcode_t GetError() override;
  void SetError(cef_errorcode_t error) override;
  int GetStatus() override;
  void SetStatus(int status) override;
  CefString GetStatusText() override;
  void SetStatusText(const CefString& statusText) override;
  CefString GetMimeType() override;
  void SetMimeType(const CefString& mimeType) override;
  CefString GetHeader(const CefString& name) override;
  void GetHeaderMap(HeaderMap& headerMap) override;
  void SetHeaderMap(const HeaderMap& headerMap) override;

  void SetReadOnly();
  // Where a redirect that was not followed leads (absolute), else empty.
  std::string GetRedirectUrl();
  void SetRedirectUrl(const std::string& url);

 private:
  std::mutex lock_;
  bool read_only_ = false;
  cef_errorcode_t error_ = ERR_NONE;
  int status_ = 0;
  CefString status_text_;
  CefString mime_type_;
  HeaderMap headers_;
  std::string redirect_url_;

  // Supplies the reference count: CefRefPtr holders share the object, and the last release deletes
  // it.
  IMPLEMENT_REFCOUNTING(ResponseImpl);
};

}  // namespace cefengine

#endif  // CEF_ENGINE_SRC_NET_RESPONSE_IMPL_H_
