#ifndef SHARED_UI_FILEDIALOGQUEUE_H_
#define SHARED_UI_FILEDIALOGQUEUE_H_

#include <deque>
#include <map>
#include <memory>
#include <vector>

#include "include/cef_browser.h"

// The file dialogs of each window, one open at a time: a window shows one dialog, so a dialog
// asked for while another is open waits until that one is answered instead of replacing or
// cancelling it. UI thread only.
class FileDialogQueue : public std::enable_shared_from_this<FileDialogQueue> {
 public:
  struct Dialog {
    CefBrowserHost::FileDialogMode mode = FILE_DIALOG_OPEN;
    CefString title;
    CefString defaultPath;
    std::vector<CefString> filters;
    int selectedFilter = 0;
    CefRefPtr<CefRunFileDialogCallback> callback;
  };

  // Opens |dialog| on |browser| now, or once the window's earlier dialogs have been answered.
  void Run(CefRefPtr<CefBrowser> browser, Dialog dialog);

  // Dialogs asked for by |browser| and not answered yet, the open one included.
  size_t PendingFor(CefRefPtr<CefBrowser> browser) const;

 private:
  struct Entry {
    CefRefPtr<CefBrowser> browser;
    Dialog dialog;
  };

  void OpenFront(int browserId);
  void OnDismissed(int browserId);

  // Per window, in the order asked; the front one is open.
  std::map<int, std::deque<Entry>> pending;
};

#endif  // SHARED_UI_FILEDIALOGQUEUE_H_
