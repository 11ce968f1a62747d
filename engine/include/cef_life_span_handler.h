// Events of a browser's life: pop-ups, creation and closing.
#ifndef CEF_INCLUDE_CEF_LIFE_SPAN_HANDLER_H_
#define CEF_INCLUDE_CEF_LIFE_SPAN_HANDLER_H_

#include "include/cef_base.h"
#include "include/cef_browser.h"
#include "include/internal/cef_types_wrappers.h"

class CefClient;

class CefLifeSpanHandler : public virtual CefBase {
 public:
  typedef cef_window_open_disposition_t WindowOpenDisposition;

  // A page asks for a new window. Return true to cancel it. The engine makes no pop-up
  // windows of its own, so a false answer is reported and dropped as well.
  virtual bool OnBeforePopup(CefRefPtr<CefBrowser> /*browser*/, CefRefPtr<CefFrame> /*frame*/,
                             const CefString& /*target_url*/,
                             const CefString& /*target_frame_name*/,
                             WindowOpenDisposition /*target_disposition*/,
                             bool /*user_gesture*/, const CefPopupFeatures& /*popupFeatures*/,
                             CefWindowInfo& /*windowInfo*/, CefRefPtr<CefClient>& /*client*/,
                             CefBrowserSettings& /*settings*/, bool* /*no_javascript_access*/) {
    return false;
  }

  // UI thread: the browser exists.
  virtual void OnAfterCreated(CefRefPtr<CefBrowser> /*browser*/) {}

  virtual bool RunModal(CefRefPtr<CefBrowser> /*browser*/) { return false; }

  // UI thread, once the page agreed to close. Return false to let the close go on.
  virtual bool DoClose(CefRefPtr<CefBrowser> /*browser*/) { return false; }

  // UI thread, last event of a browser; release every reference to it here.
  virtual void OnBeforeClose(CefRefPtr<CefBrowser> /*browser*/) {}
};

#endif  // CEF_INCLUDE_CEF_LIFE_SPAN_HANDLER_H_
