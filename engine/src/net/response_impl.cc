/*
 * Stores what is known about a response, from error and status to headers and redirect address,
 * with one mutex around every access. Whoever fills it in uses the setters first and then calls
 * SetReadOnly, after which they silently leave the values as they are. Getters return copies, so a
 * caller can keep a result without holding the lock.
 */
#include "src/net/response_impl.h"

#include <boost/algorithm/string/predicate.hpp>

namespace cefengine {

bool ResponseImpl::IsReadOnly() {
  std::lock_guard<std::mutex> guard(lock_);
  return read_only_;
}

cef_errorcode_t ResponseImpl::GetError() {
  std::lock_guard<std::mutex> guard(lock_);
  return error_;
}

void ResponseImpl::SetError(cef_errorcode_t error) {
  std::lock_guard<std::mutex> guard(lock_);
  // Checked under the same lock that SetReadOnly takes, so no write can slip in after the freeze.
  if (!read_only_)
    error_ = error;
}

int ResponseImpl::GetStatus() {
  std::lock_guard<std::mutex> guard(lock_);
  return status_;
}

void ResponseImpl::SetStatus(int status) {
  std::lock_guard<std::mutex> guard(lock_);
  if (!read_only_)
    status_ = status;
}

CefString ResponseImpl::GetStatusText() {
  std::lock_guard<std::mutex> guard(lock_);
  return status_text_;
}

void ResponseImpl::SetStatusText(const CefString& statusText) {
  std::lock_guard<std::mutex> guard(lock_);
  if (!read_only_)
    status_text_ = statusText;
}

CefString ResponseImpl::GetMimeType() {
  std::lock_guard<std::mutex> guard(lock_);
  return mime_type_;
}

void ResponseImpl::SetMimeType(const CefString& mimeType) {
  std::lock_guard<std::mutex> guard(lock_);
  if (!read_only_)
    mime_type_ = mimeType;
}

CefString ResponseImpl::GetHeader(const CefString& name) {
  std::lock_guard<std::mutex> guard(lock_);
  const std::string wanted = name.ToString();
  // Scans all entries because header names are case-insensitive: "content-type" finds
  // "Content-Type". If a name occurs more than once, the first in map order is returned, and
  // GetHeaderMap is the way to get the others. A missing header gives an empty string, the same as
  // a header with an empty value.
  for (const auto& header : headers_) {
    if (boost::iequals(header.first.ToString(), wanted))
      return header.second;
  }
  return CefString();
}

void ResponseImpl::GetHeaderMap(HeaderMap& headerMap) {
  std::lock_guard<std::mutex> guard(lock_);
  headerMap = headers_;
}

void ResponseImpl::SetHeaderMap(const HeaderMap& headerMap) {
  std::lock_guard<std::mutex> guard(lock_);
  if (!read_only_)
    headers_ = headerMap;
}

void ResponseImpl::SetReadOnly() {
  std::lock_guard<std::mutex> guard(lock_);
  // Nothing here sets it back to false.
  read_only_ = true;
}

std::string ResponseImpl::GetRedirectUrl() {
  std::lock_guard<std::mutex> guard(lock_);
  return redirect_url_;
}

void ResponseImpl::SetRedirectUrl(const std::string& url) {
  std::lock_guard<std::mutex> guard(lock_);
  if (!read_only_)
    redirect_url_ = url;
}

}  // namespace cefengine

CefRefPtr<CefResponse> CefResponse::Create() {
  return new cefengine::ResponseImpl();
}
