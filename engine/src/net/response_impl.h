// The engine's CefResponse.

#ifndef CEF_ENGINE_SRC_NET_RESPONSE_IMPL_H_
#define CEF_ENGINE_SRC_NET_RESPONSE_IMPL_H_

#include <mutex>

#include "include/cef_response.h"

namespace cefengine {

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

 private:
  std::mutex lock_;
  bool read_only_ = false;
  cef_errorcode_t error_ = ERR_NONE;
  int status_ = 0;
  CefString status_text_;
  CefString mime_type_;
  HeaderMap headers_;

  IMPLEMENT_REFCOUNTING(ResponseImpl);
};

}  // namespace cefengine

#endif  // CEF_ENGINE_SRC_NET_RESPONSE_IMPL_H_
