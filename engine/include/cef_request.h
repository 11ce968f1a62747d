// A network request: URL, method, headers and optional upload data.

#ifndef CEF_INCLUDE_CEF_REQUEST_H_
#define CEF_INCLUDE_CEF_REQUEST_H_

#include <cstddef>
#include <cstdint>
#include <vector>

#include "include/cef_base.h"
#include "include/internal/cef_types_net.h"

class CefPostData;
class CefPostDataElement;

// Methods may be called on any thread. A request handed to the network
// becomes read-only; its setters then do nothing.
class CefRequest : public virtual CefBase {
 public:
  typedef CefStringMultimap HeaderMap;
  typedef cef_resource_type_t ResourceType;
  typedef cef_transition_type_t TransitionType;

  static CefRefPtr<CefRequest> Create();

  virtual bool IsReadOnly() = 0;

  virtual CefString GetURL() = 0;
  virtual void SetURL(const CefString& url) = 0;

  // "GET" unless upload data is set, then "POST".
  virtual CefString GetMethod() = 0;
  virtual void SetMethod(const CefString& method) = 0;

  virtual CefRefPtr<CefPostData> GetPostData() = 0;
  virtual void SetPostData(CefRefPtr<CefPostData> postData) = 0;

  virtual void GetHeaderMap(HeaderMap& headerMap) = 0;
  virtual void SetHeaderMap(const HeaderMap& headerMap) = 0;

  virtual void Set(const CefString& url,
                   const CefString& method,
                   CefRefPtr<CefPostData> postData,
                   const HeaderMap& headerMap) = 0;

  // A combination of cef_urlrequest_flags_t values.
  virtual int GetFlags() = 0;
  virtual void SetFlags(int flags) = 0;

  virtual CefString GetFirstPartyForCookies() = 0;
  virtual void SetFirstPartyForCookies(const CefString& url) = 0;

  // Set by the loader for requests it makes itself; RT_SUB_RESOURCE and
  // TT_EXPLICIT for requests made with Create().
  virtual ResourceType GetResourceType() = 0;
  virtual TransitionType GetTransitionType() = 0;

  // Unique within the process once the request has been sent; 0 before.
  virtual uint64_t GetIdentifier() = 0;
};

// Upload data of a request: a list of elements sent one after the other.
class CefPostData : public virtual CefBase {
 public:
  typedef std::vector<CefRefPtr<CefPostDataElement>> ElementVector;

  static CefRefPtr<CefPostData> Create();

  virtual bool IsReadOnly() = 0;
  virtual size_t GetElementCount() = 0;
  virtual void GetElements(ElementVector& elements) = 0;
  virtual bool RemoveElement(CefRefPtr<CefPostDataElement> element) = 0;
  virtual bool AddElement(CefRefPtr<CefPostDataElement> element) = 0;
  virtual void RemoveElements() = 0;
};

// One element of upload data; only in-memory bytes are supported.
class CefPostDataElement : public virtual CefBase {
 public:
  static CefRefPtr<CefPostDataElement> Create();

  virtual bool IsReadOnly() = 0;
  virtual void SetToEmpty() = 0;
  virtual void SetToBytes(size_t size, const void* bytes) = 0;
  virtual size_t GetBytesCount() = 0;
  // Copies at most |size| bytes and returns how many were copied.
  virtual size_t GetBytes(size_t size, void* bytes) = 0;
};

#endif  // CEF_INCLUDE_CEF_REQUEST_H_
