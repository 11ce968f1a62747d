// Results of find-in-page.
#ifndef CEF_INCLUDE_CEF_FIND_HANDLER_H_
#define CEF_INCLUDE_CEF_FIND_HANDLER_H_

#include "include/cef_base.h"
#include "include/cef_browser.h"
#include "include/internal/cef_types_wrappers.h"

class CefFindHandler : public virtual CefBase {
 public:
  // UI thread.
  virtual void OnFindResult(CefRefPtr<CefBrowser> /*browser*/, int /*identifier*/, int /*count*/,
                            const CefRect& /*selectionRect*/, int /*activeMatchOrdinal*/,
                            bool /*finalUpdate*/) {}
};

#endif  // CEF_INCLUDE_CEF_FIND_HANDLER_H_
