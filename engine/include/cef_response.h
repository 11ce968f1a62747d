// The response of a network request: status, reason phrase, headers.

#ifndef CEF_INCLUDE_CEF_RESPONSE_H_
#define CEF_INCLUDE_CEF_RESPONSE_H_


#include "include/cef_base.h"
#include "include/internal/cef_types_net.h"

// Methods may be called on any thread. A response that the network filled in
// is read-only; its setters then do nothing.
class CefResponse : public virtual CefBase {
 public:
  typedef CefStringMultimap HeaderMap;

  static CefRefPtr<CefResponse> Create();

  virtual bool IsReadOnly() = 0;

  virtual cef_errorcode_t GetError() = 0;
  virtual void SetError(cef_errorcode_t error) = 0;

  // The HTTP status code; 0 until a status line arrived.
  virtual int GetStatus() = 0;
  virtual void SetStatus(int status) = 0;

  // The reason phrase exactly as the server sent it.
  virtual CefString GetStatusText() = 0;
  virtual void SetStatusText(const CefString& statusText) = 0;

  // The media type of Content-Type, lower-cased, without parameters.
  virtual CefString GetMimeType() = 0;
  virtual void SetMimeType(const CefString& mimeType) = 0;

  // The first header of that name, compared without regard to case.
  virtual CefString GetHeader(const CefString& name) = 0;
  virtual void GetHeaderMap(HeaderMap& headerMap) = 0;
  virtual void SetHeaderMap(const HeaderMap& headerMap) = 0;
};

#endif  // CEF_INCLUDE_CEF_RESPONSE_H_
