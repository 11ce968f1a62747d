// The engine's CefRequest, CefPostData and CefPostDataElement.

#ifndef CEF_ENGINE_SRC_NET_REQUEST_IMPL_H_
#define CEF_ENGINE_SRC_NET_REQUEST_IMPL_H_

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "include/cef_request.h"

namespace cefengine {

// A request that is writable until MarkSent and then fixed, apart from the resource and transition
// types. Its methods may be called from several threads.
class RequestImpl : public CefRequest {
 public:
  RequestImpl();

  bool IsReadOnly() override;
  CefString GetURL() override;
  void SetURL(const CefString& url) override;
  CefString GetMethod() override;
  void SetMethod(const CefString& method) override;
  CefRefPtr<CefPostData> GetPostData() override;
  void SetPostData(CefRefPtr<CefPostData> postData) override;
  void GetHeaderMap(HeaderMap& headerMap) override;
  void SetHeaderMap(const HeaderMap& headerMap) override;
  void Set(const CefString& url,
           const CefString& method,
           CefRefPtr<CefPostData> postData,
           const HeaderMap& headerMap) override;
  int GetFlags() override;
  void SetFlags(int flags) override;
  CefString GetFirstPartyForCookies() override;
  void SetFirstPartyForCookies(const CefString& url) override;
  ResourceType GetResourceType() override;
  TransitionType GetTransitionType() override;
  uint64_t GetIdentifier() override;

  // For the loader, which classifies the requests it makes.
  void SetResourceType(ResourceType type);
  void SetTransitionType(TransitionType type);

  // Freezes the request (its upload data too) and gives it an identifier;
  // done when the request is sent.
  void MarkSent();

 private:
  // Guards the fields below. It isn't recursive, so a method holding it must not call another
  // method of the same object that locks.
  std::mutex lock_;
  // Goes from false to true in MarkSent and is never reset.
  bool read_only_ = false;
  CefString url_;
  CefString method_;
  // May be null, meaning no body. The object is shared with whoever set it or fetched it.
  CefRefPtr<CefPostData> post_data_;
  HeaderMap headers_;
  int flags_ = 0;
  CefString first_party_;
  ResourceType resource_type_ = RT_SUB_RESOURCE;
  TransitionType transition_type_ = TT_EXPLICIT;
  // Stays 0 until MarkSent assigns a number.
  uint64_t identifier_ = 0;

  IMPLEMENT_REFCOUNTING(RequestImpl);
};

// An ordered list of body elements. The list and each element are locked separately.
class PostDataImpl : public CefPostData {
 public:
  bool IsReadOnly() override;
  size_t GetElementCount() override;
  void GetElements(ElementVector& elements) override;
  bool RemoveElement(CefRefPtr<CefPostDataElement> element) override;
  bool AddElement(CefRefPtr<CefPostDataElement> element) override;
  void RemoveElements() override;

  // Freezes the list first and then its elements, and can be called again without effect.
  void SetReadOnly();
  // The upload body: every element's bytes, in order.
  std::string Flatten();

 private:
  std::mutex lock_;
  bool read_only_ = false;
  // Holds no null entries, as AddElement refuses them; Flatten relies on this when it calls each
  // element.
  ElementVector elements_;

  IMPLEMENT_REFCOUNTING(PostDataImpl);
};

// One piece of an upload body, kept as bytes in memory.
class PostDataElementImpl : public CefPostDataElement {
 public:
  bool IsReadOnly() override;
  void SetToEmpty() override;
  void SetToBytes(size_t size, const void* bytes) override;
  size_t GetBytesCount() override;
  size_t GetBytes(size_t size, void* bytes) override;

  void SetReadOnly();

 private:
  std::mutex lock_;
  bool read_only_ = false;
  // A plain byte buffer: its size is the length, and zeros inside it are data.
  std::string bytes_;

  IMPLEMENT_REFCOUNTING(PostDataElementImpl);
};

}  // namespace cefengine

#endif  // CEF_ENGINE_SRC_NET_REQUEST_IMPL_H_
