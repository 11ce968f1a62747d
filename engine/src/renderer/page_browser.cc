/*
 * Keeps a browser's current document and the list of URLs it has visited, with index_ marking the
 * current entry. A navigation asked for by a page is posted to the renderer thread, shown to
 * OnBeforeNavigation, noted in pending_ and passed to the host. The list changes only when Load
 * follows: RecordInHistory uses up pending_ to decide whether to move within the list, rewrite the
 * current entry or add one. Once closed, the object ignores loads and navigations still waiting in
 * the queue.
 */
#include "src/renderer/page_browser.h"

#include "include/cef_request.h"
#include "include/wrapper/cef_closure_task.h"
#include "include/wrapper/cef_helpers.h"

namespace cefengine {

// Must be owned by a shared_ptr, because Navigate posts a weak reference to this object and its
// task does nothing when that is empty. The host is a plain pointer and has to outlive the
// browser.
PageBrowser::PageBrowser(PageHost* host, CefRefPtr<CefBrowser> browser)
    : host_(host), browser_(browser) {}

PageBrowser::~PageBrowser() { Close(); }

void PageBrowser::Load(const PageDocument& document) {
  CEF_REQUIRE_RENDERER_THREAD();
  if (closed_) return;
  if (document_) document_->Release();
  document_ = nullptr;
  // Recorded before the page starts, so its scripts already see a history length that includes
  // this document.
  RecordInHistory(document.url);
  auto page = std::make_shared<PageContext>(host_, this, browser_, document);
  // Set before Start, because Navigate remembers document_ as the asking document. A navigation
  // requested during Start would otherwise carry an empty reference and be dropped when its task
  // compares it with the new document. The local pointer also keeps the context alive if Start
  // leads to a Close.
  document_ = page;
  page->Start();
}

void PageBrowser::Close() {
  if (closed_) return;
  // Set before the release, so that a nested Close or Load caused by it returns at once.
  closed_ = true;
  if (document_) document_->Release();
  document_ = nullptr;
}

// Example: with entries a, b, c and index 2, a step back sets index 1 and keeps c. A link followed
// from there cuts the list to a, b and appends d, which gives a, b, d with index 2. The first load
// starts from index -1: the list is resized to 0, the URL is added and the index becomes 0.
void PageBrowser::RecordInHistory(const std::string& url) {
  std::optional<PendingNavigation> pending = pending_;
  // Cleared at once, so a pending navigation describes one load only, and a load that nobody
  // announced here counts as a new entry.
  pending_.reset();
  // The range is checked again because the list may have been cut since the target was chosen.
  if (pending && pending->type == NAVIGATION_BACK_FORWARD && pending->target_index >= 0 &&
      pending->target_index < static_cast<int>(entries_.size())) {
    index_ = pending->target_index;
    // The URL loaded may differ from the one stored, so the entry is rewritten.
    entries_[index_] = url;
    return;
  }
  if (pending && pending->type == NAVIGATION_RELOAD && index_ >= 0) {
    entries_[index_] = url;
    return;
  }
  entries_.resize(index_ + 1);
  entries_.push_back(url);
  index_ = static_cast<int>(entries_.size()) - 1;
}

// Rewrites the current entry instead of adding one, so a change of the fragment does not lengthen
// the history. Without an entry, index_ is -1 and nothing happens.
void PageBrowser::SameDocumentUrlChanged(const std::string& url) {
  if (index_ >= 0) entries_[index_] = url;
}

PageNavigationKind PageBrowser::KindOf(cef_navigation_type_t type) {
  switch (type) {
    case NAVIGATION_LINK_CLICKED:
      return PageNavigationKind::kLink;
    case NAVIGATION_BACK_FORWARD:
      return PageNavigationKind::kBackForward;
    case NAVIGATION_RELOAD:
      return PageNavigationKind::kReload;
    case NAVIGATION_FORM_SUBMITTED:
    case NAVIGATION_FORM_RESUBMITTED:
      return PageNavigationKind::kFormSubmitted;
    default:
      return PageNavigationKind::kOther;
  }
}

void PageBrowser::RequestNavigation(const std::string& url, cef_navigation_type_t type) {
  // The index only fills the parameter here: RecordInHistory reads the target for back/forward
  // navigations alone.
  Navigate(url, type, index_);
}

void PageBrowser::HistoryGo(int delta) {
  if (delta == 0) {
    // A step of 0 is a reload. With no entry yet the URL is empty, and Navigate ignores it.
    RequestNavigation(index_ >= 0 ? entries_[index_] : std::string(), NAVIGATION_RELOAD);
    return;
  }
  long target = static_cast<long>(index_) + delta;
  // A step outside the list is ignored, not clamped: with 3 entries and index 1, a delta of 1 goes
  // to entry 2, while a delta of 2 gives 3 and does nothing.
  if (target < 0 || target >= static_cast<long>(entries_.size())) return;
  Navigate(entries_[target], NAVIGATION_BACK_FORWARD, static_cast<int>(target));
}

int PageBrowser::HistoryLength() { return static_cast<int>(entries_.size()); }

// Navigations start after the script that asked for them has returned, as pages expect; the
// handler hears of them first and may cancel.
void PageBrowser::Navigate(const std::string& url, cef_navigation_type_t type,
                           int target_index) {
  if (url.empty()) return;
  std::weak_ptr<PageBrowser> weak = weak_from_this();
  std::weak_ptr<PageContext> requested_by = document_;
  CefPostTask(TID_RENDERER, [weak, requested_by, url, type, target_index] {
    auto self = weak.lock();
    // Drops the navigation if the browser has gone or closed, or if another document has replaced
    // the one that asked. Two null documents compare equal, so a request made before the first
    // load still goes ahead.
    if (!self || self->closed_ || requested_by.lock() != self->document_) return;
    if (CefRefPtr<CefRenderProcessHandler> handler = self->host_->GetHandler()) {
      CefRefPtr<CefRequest> request = CefRequest::Create();
      request->SetURL(url);
      request->SetMethod("GET");
      CefRefPtr<CefFrame> frame = self->browser_ ? self->browser_->GetMainFrame() : nullptr;
      // A true result cancels. It returns before pending_ is touched, so a cancelled step leaves
      // no trace in the next load.
      if (handler->OnBeforeNavigation(self->browser_, frame, request, type, false)) return;
    }
    // Set before the host is called, so that it is already there if the host loads the document
    // from within that call. A later navigation overwrites one that has not loaded yet.
    self->pending_ = PendingNavigation{type, target_index};
    self->host_->Navigate(self->browser_ ? self->browser_->GetIdentifier() : 0, url,
                          KindOf(type));
  });
}

}  // namespace cefengine
