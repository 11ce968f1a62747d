// Answers one resource request with a response and a body.
#ifndef CEF_INCLUDE_CEF_RESOURCE_HANDLER_H_
#define CEF_INCLUDE_CEF_RESOURCE_HANDLER_H_

#include "include/cef_base.h"
#include "include/cef_callback.h"
#include "include/cef_request.h"
#include "include/cef_response.h"

// Every method is called on the IO thread.
class CefResourceHandler : public virtual CefBase {
 public:
  // Return true and call |callback|->Continue() (now or later, from any thread) once the
  // response headers are known; return false to cancel the request.
  virtual bool ProcessRequest(CefRefPtr<CefRequest> request, CefRefPtr<CefCallback> callback) = 0;

  // Fill in |response|; |response_length| -1 means unknown. A non-empty |redirectUrl| makes
  // the loader follow it instead of reading a body.
  virtual void GetResponseHeaders(CefRefPtr<CefResponse> response, int64& response_length,
                                  CefString& redirectUrl) = 0;

  // Copy up to |bytes_to_read| bytes and return true; or set |bytes_read| to 0, return true and
  // call |callback|->Continue() once more data is there; return false at the end of the body.
  virtual bool ReadResponse(void* data_out, int bytes_to_read, int& bytes_read,
                            CefRefPtr<CefCallback> callback) = 0;

  virtual bool CanGetCookie(const CefString& /*cookie*/) { return true; }
  virtual bool CanSetCookie(const CefString& /*cookie*/) { return true; }

  // The request was abandoned before its end.
  virtual void Cancel() = 0;
};

#endif  // CEF_INCLUDE_CEF_RESOURCE_HANDLER_H_
