/*
 * Answers frame lookups from a single main frame, found by the browser's own identifier or by an
 * empty name.
 */
#include "src/browser/single_frame_browser.h"

namespace cefengine {

bool SingleFrameBrowser::IsSame(CefRefPtr<CefBrowser> that) {
  // Compares identifiers, not pointers, so two objects standing for one browser are the same.
  return that && that->GetIdentifier() == identifier_;
}

CefRefPtr<CefFrame> SingleFrameBrowser::GetFrame(int64 identifier) {
  return identifier == identifier_ ? main_frame_ : nullptr;
}

CefRefPtr<CefFrame> SingleFrameBrowser::GetFrame(const CefString& name) {
  return name.empty() ? main_frame_ : nullptr;
}

void SingleFrameBrowser::GetFrameIdentifiers(std::vector<int64>& identifiers) {
  // Replaces whatever the caller's list held before.
  identifiers.assign(1, identifier_);
}

void SingleFrameBrowser::GetFrameNames(std::vector<CefString>& names) {
  names.assign(1, CefString());
}

}  // namespace cefengine
