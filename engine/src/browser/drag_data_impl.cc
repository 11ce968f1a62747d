/*
 * Stores a drag's link, text and files behind one lock, so threads can share the object. The kind
 * of drag is not stored: each test asks whether its field is filled, so a drag can be several
 * kinds at once.
 */
#include "src/browser/drag_data_impl.h"

namespace cefengine {

bool DragDataImpl::IsLink() {
  std::lock_guard<std::mutex> guard(lock_);
  return !link_url_.empty();
}

bool DragDataImpl::IsFragment() {
  std::lock_guard<std::mutex> guard(lock_);
  return !fragment_text_.empty();
}

bool DragDataImpl::IsFile() {
  std::lock_guard<std::mutex> guard(lock_);
  return !files_.empty();
}

CefString DragDataImpl::GetLinkURL() {
  std::lock_guard<std::mutex> guard(lock_);
  return link_url_;
}

CefString DragDataImpl::GetFragmentText() {
  std::lock_guard<std::mutex> guard(lock_);
  return fragment_text_;
}

bool DragDataImpl::GetFileNames(std::vector<CefString>& names) {
  std::lock_guard<std::mutex> guard(lock_);
  // Replaces what |names| held, so with no files the caller gets an empty list and false.
  names.assign(files_.begin(), files_.end());
  return !files_.empty();
}

void DragDataImpl::SetLinkURL(const CefString& url) {
  std::lock_guard<std::mutex> guard(lock_);
  link_url_ = url.ToString();
}

void DragDataImpl::SetFragmentText(const CefString& text) {
  std::lock_guard<std::mutex> guard(lock_);
  fragment_text_ = text.ToString();
}

// The display name is dropped, and a path added twice is listed twice.
void DragDataImpl::AddFile(const CefString& path, const CefString& /*display_name*/) {
  std::lock_guard<std::mutex> guard(lock_);
  files_.push_back(path.ToString());
}

}  // namespace cefengine

CefRefPtr<CefDragData> CefDragData::Create() { return new cefengine::DragDataImpl(); }
