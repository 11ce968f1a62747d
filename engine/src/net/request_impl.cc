/*
 * Holds the data of a request and its upload body in three lockable objects: the request, its post
 * data and the elements within. Callers fill them in through setters, then MarkSent freezes the
 * request and passes the freeze down through PostDataImpl to each PostDataElementImpl. From then
 * on the public setters silently do nothing, and the add and remove calls return false. Each
 * object has its own mutex, and the freeze copies references out under one lock before taking the
 * next.
 */
#include "src/net/request_impl.h"

#include <algorithm>
#include <atomic>
#include <cstring>

namespace cefengine {

namespace {

// Counts from 1 because 0 marks a request that has no identifier yet. The counter is atomic since
// each request holds only its own lock.
uint64_t NextIdentifier() {
  static std::atomic<uint64_t> next{1};
  return next++;
}

}  // namespace

RequestImpl::RequestImpl() : method_("GET") {}

bool RequestImpl::IsReadOnly() {
  std::lock_guard<std::mutex> guard(lock_);
  return read_only_;
}

CefString RequestImpl::GetURL() {
  std::lock_guard<std::mutex> guard(lock_);
  return url_;
}

void RequestImpl::SetURL(const CefString& url) {
  std::lock_guard<std::mutex> guard(lock_);
  if (!read_only_)
    url_ = url;
}

CefString RequestImpl::GetMethod() {
  std::lock_guard<std::mutex> guard(lock_);
  return method_;
}

void RequestImpl::SetMethod(const CefString& method) {
  std::lock_guard<std::mutex> guard(lock_);
  if (!read_only_)
    method_ = method;
}

CefRefPtr<CefPostData> RequestImpl::GetPostData() {
  std::lock_guard<std::mutex> guard(lock_);
  // Hands out a reference to the shared object, not a copy, so changes made through it affect this
  // request until it is frozen.
  return post_data_;
}

void RequestImpl::SetPostData(CefRefPtr<CefPostData> postData) {
  std::lock_guard<std::mutex> guard(lock_);
  if (read_only_)
    return;
  post_data_ = postData;
  // Attaching a body turns GET into POST and leaves other methods, such as PUT, alone. Passing
  // null later doesn't turn POST back into GET.
  if (post_data_ && method_ == "GET")
    method_ = "POST";
}

void RequestImpl::GetHeaderMap(HeaderMap& headerMap) {
  std::lock_guard<std::mutex> guard(lock_);
  headerMap = headers_;
}

void RequestImpl::SetHeaderMap(const HeaderMap& headerMap) {
  std::lock_guard<std::mutex> guard(lock_);
  if (!read_only_)
    headers_ = headerMap;
}

// Replaces all four values under one lock, so another thread never sees a mix of old and new.
// Unlike SetPostData it keeps the method as given, even GET with a body.
void RequestImpl::Set(const CefString& url,
                      const CefString& method,
                      CefRefPtr<CefPostData> postData,
                      const HeaderMap& headerMap) {
  std::lock_guard<std::mutex> guard(lock_);
  if (read_only_)
    return;
  url_ = url;
  method_ = method;
  post_data_ = postData;
  headers_ = headerMap;
}

int RequestImpl::GetFlags() {
  std::lock_guard<std::mutex> guard(lock_);
  return flags_;
}

void RequestImpl::SetFlags(int flags) {
  std::lock_guard<std::mutex> guard(lock_);
  if (!read_only_)
    flags_ = flags;
}

CefString RequestImpl::GetFirstPartyForCookies() {
  std::lock_guard<std::mutex> guard(lock_);
  return first_party_;
}

void RequestImpl::SetFirstPartyForCookies(const CefString& url) {
  std::lock_guard<std::mutex> guard(lock_);
  if (!read_only_)
    first_party_ = url;
}

CefRequest::ResourceType RequestImpl::GetResourceType() {
  std::lock_guard<std::mutex> guard(lock_);
  return resource_type_;
}

CefRequest::TransitionType RequestImpl::GetTransitionType() {
  std::lock_guard<std::mutex> guard(lock_);
  return transition_type_;
}

uint64_t RequestImpl::GetIdentifier() {
  std::lock_guard<std::mutex> guard(lock_);
  return identifier_;
}

// Doesn't check read_only_, so the type can still be set after the request is marked as sent.
void RequestImpl::SetResourceType(ResourceType type) {
  std::lock_guard<std::mutex> guard(lock_);
  resource_type_ = type;
}

void RequestImpl::SetTransitionType(TransitionType type) {
  std::lock_guard<std::mutex> guard(lock_);
  transition_type_ = type;
}

void RequestImpl::MarkSent() {
  CefRefPtr<CefPostData> post_data;
  {
    std::lock_guard<std::mutex> guard(lock_);
    read_only_ = true;
    // A repeated call keeps the first identifier.
    if (identifier_ == 0)
      identifier_ = NextIdentifier();
    post_data = post_data_;
  }
  // Runs after the request's lock is released, so the two locks are never held together. The cast
  // gives null for a missing body or another CefPostData implementation, and both are skipped.
  if (auto* impl = dynamic_cast<PostDataImpl*>(post_data.get()))
    impl->SetReadOnly();
}

bool PostDataImpl::IsReadOnly() {
  std::lock_guard<std::mutex> guard(lock_);
  return read_only_;
}

size_t PostDataImpl::GetElementCount() {
  std::lock_guard<std::mutex> guard(lock_);
  return elements_.size();
}

void PostDataImpl::GetElements(ElementVector& elements) {
  std::lock_guard<std::mutex> guard(lock_);
  // Copies the list, not the elements: the caller may change its vector freely, but the elements
  // in it are shared.
  elements = elements_;
}

bool PostDataImpl::RemoveElement(CefRefPtr<CefPostDataElement> element) {
  std::lock_guard<std::mutex> guard(lock_);
  if (read_only_)
    return false;
  // Matches by pointer, so an element with equal bytes isn't found. If the same element was added
  // twice, only the first entry goes.
  auto found = std::find(elements_.begin(), elements_.end(), element);
  if (found == elements_.end())
    return false;
  elements_.erase(found);
  return true;
}

bool PostDataImpl::AddElement(CefRefPtr<CefPostDataElement> element) {
  std::lock_guard<std::mutex> guard(lock_);
  if (read_only_ || !element)
    return false;
  // Duplicates are accepted, and the bytes then appear twice in the body.
  elements_.push_back(element);
  return true;
}

void PostDataImpl::RemoveElements() {
  std::lock_guard<std::mutex> guard(lock_);
  if (!read_only_)
    elements_.clear();
}

void PostDataImpl::SetReadOnly() {
  ElementVector elements;
  {
    std::lock_guard<std::mutex> guard(lock_);
    // The flag and the copy are made under one lock. An element added between them would otherwise
    // be missed and stay writable.
    read_only_ = true;
    elements = elements_;
  }
  for (auto& element : elements) {
    if (auto* impl = dynamic_cast<PostDataElementImpl*>(element.get()))
      impl->SetReadOnly();
  }
}

std::string PostDataImpl::Flatten() {
  ElementVector elements;
  GetElements(elements);
  std::string body;
  for (auto& element : elements) {
    // The size and the bytes are read under separate locks, so an element that isn't frozen may
    // change in between.
    size_t size = element->GetBytesCount();
    std::string bytes(size, '\0');
    // Trims to what was really copied: if the element shrank from 10 bytes to 4, the string is cut
    // to 4 and no zero padding reaches the body.
    bytes.resize(element->GetBytes(size, bytes.data()));
    body += bytes;
  }
  return body;
}

bool PostDataElementImpl::IsReadOnly() {
  std::lock_guard<std::mutex> guard(lock_);
  return read_only_;
}

void PostDataElementImpl::SetToEmpty() {
  std::lock_guard<std::mutex> guard(lock_);
  if (!read_only_)
    bytes_.clear();
}

void PostDataElementImpl::SetToBytes(size_t size, const void* bytes) {
  std::lock_guard<std::mutex> guard(lock_);
  // Copies the caller's bytes, which may contain zeros, so the buffer can be freed after the call.
  if (!read_only_)
    bytes_.assign(static_cast<const char*>(bytes), size);
}

size_t PostDataElementImpl::GetBytesCount() {
  std::lock_guard<std::mutex> guard(lock_);
  return bytes_.size();
}

// Copies as many bytes as fit and returns that number. A smaller buffer gets the beginning of the
// data, with no way to ask for the rest by offset.
size_t PostDataElementImpl::GetBytes(size_t size, void* bytes) {
  std::lock_guard<std::mutex> guard(lock_);
  size_t count = std::min(size, bytes_.size());
  // With nothing to copy the pointer may be null, which memcpy doesn't allow even for length 0.
  if (count > 0) std::memcpy(bytes, bytes_.data(), count);
  return count;
}

void PostDataElementImpl::SetReadOnly() {
  std::lock_guard<std::mutex> guard(lock_);
  read_only_ = true;
}

}  // namespace cefengine

CefRefPtr<CefRequest> CefRequest::Create() {
  return new cefengine::RequestImpl();
}

CefRefPtr<CefPostData> CefPostData::Create() {
  return new cefengine::PostDataImpl();
}

CefRefPtr<CefPostDataElement> CefPostDataElement::Create() {
  return new cefengine::PostDataElementImpl();
}
