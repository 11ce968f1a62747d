#ifndef SHARED_UI_WINDOWREQUESTS_H_
#define SHARED_UI_WINDOWREQUESTS_H_

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "include/cef_browser.h"
#include "shared/ui/FileDialogQueue.h"

// The requests that act on windows: file dialogs, log windows and find-in-page.
class WindowRequests {
 public:
  // |createLogWindow| opens one log window for a number (ClientHandler::CreateLogWindow).
  explicit WindowRequests(std::function<void(int)> createLogWindow);

  // UI thread. "open_file_dialog": makes the default path's folders, then shows the dialog; the
  // window hears "open_file_dialog_callback" when it is answered.
  void OpenFileDialog(CefRefPtr<CefBrowser> browser, int mode, const CefString& title,
                      const CefString& defaultPath, std::vector<CefString> filters,
                      int selectedFilter, bool readContents);
  // UI thread. "open_log_window".
  void OpenLogWindow(int number);
  // UI thread. "search_page" and "stop_search" on the window that asked.
  void SearchPage(CefRefPtr<CefBrowser> browser, const CefString& text, bool forward,
                  bool matchCase, bool findNext);
  void StopSearch(CefRefPtr<CefBrowser> browser);

  const std::shared_ptr<FileDialogQueue>& Dialogs() const { return dialogs; }

 private:
  std::function<void(int)> createLogWindow;
  std::shared_ptr<FileDialogQueue> dialogs = std::make_shared<FileDialogQueue>();
};

#endif  // SHARED_UI_WINDOWREQUESTS_H_
