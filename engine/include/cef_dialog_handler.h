// File dialogs that a page opens; the client may show its own.
#ifndef CEF_INCLUDE_CEF_DIALOG_HANDLER_H_
#define CEF_INCLUDE_CEF_DIALOG_HANDLER_H_

#include <vector>

#include "include/cef_base.h"
#include "include/cef_browser.h"
#include "include/internal/cef_types_browser.h"

// Answers a file dialog taken over by OnFileDialog; the first call wins. Any thread.
class CefFileDialogCallback : public virtual CefBase {
 public:
  virtual void Continue(int selected_accept_filter, const std::vector<CefString>& file_paths) = 0;
  virtual void Cancel() = 0;
};

class CefDialogHandler : public virtual CefBase {
 public:
  typedef cef_file_dialog_mode_t FileDialogMode;

  // UI thread. Return true and answer |callback| to show a dialog of one's own; false lets the
  // engine's dialog provider answer.
  virtual bool OnFileDialog(CefRefPtr<CefBrowser> /*browser*/, FileDialogMode /*mode*/,
                            const CefString& /*title*/, const CefString& /*default_file_path*/,
                            const std::vector<CefString>& /*accept_filters*/,
                            int /*selected_accept_filter*/,
                            CefRefPtr<CefFileDialogCallback> /*callback*/) {
    return false;
  }
};

#endif  // CEF_INCLUDE_CEF_DIALOG_HANDLER_H_
