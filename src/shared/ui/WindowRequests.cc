/*
 * Carries out page requests that concern windows, all on the UI thread. File dialogs are described
 * in a FileDialogQueue::Dialog and handed to the shared queue, log windows go to the function
 * given at construction, and searches go straight to the browser's host. A log window or search
 * request does nothing when its function or host is absent.
 */
#include "shared/ui/WindowRequests.h"

#include <utility>

#include <boost/filesystem/operations.hpp>
#include <boost/filesystem/path.hpp>

#include "include/base/cef_logging.h"
#include "include/wrapper/cef_helpers.h"
#include "shared/ui/RunFileDialogCallback.h"

namespace fs = boost::filesystem;

namespace {

// A folder dialog opens in its default folder and a file dialog beside its default file, so
// they are made first; a failure is logged and the dialog opens all the same.
void PrepareDefaultFolder(int mode, const fs::path& defaultPath) {
  if (defaultPath.empty()) return;
  // The error_code overloads report failure here instead of throwing, which lets the dialog still
  // be shown.
  boost::system::error_code error;
  if (mode == FILE_DIALOG_OPEN_FOLDER) {
    fs::create_directories(defaultPath, error);
    if (error) {
      LOG(ERROR) << "Couldn't create directory " << defaultPath << ": " << error.message();
    }
    return;
  }
  // For a file only the folder above it is made: "/a/b/c.txt" creates "/a/b" and leaves the file
  // alone. A bare name such as "c.txt" has no parent and creates nothing.
  fs::path parent = defaultPath.parent_path();
  if (parent.empty()) return;
  fs::create_directories(parent, error);
  if (error) {
    LOG(ERROR) << "Couldn't create directory " << parent.string() << ": " << error.message();
  }
}

}  // namespace

WindowRequests::WindowRequests(std::function<void(int)> createLogWindow)
    : createLogWindow(std::move(createLogWindow)) {}

void WindowRequests::OpenFileDialog(CefRefPtr<CefBrowser> browser, int mode, const CefString& title,
                                    const CefString& defaultPath, std::vector<CefString> filters,
                                    int selectedFilter, bool readContents) {
  CEF_REQUIRE_UI_THREAD();
  // Has to come before the dialog is queued, as the folder must exist by the time the dialog opens
  // on it.
  PrepareDefaultFolder(mode, fs::path(defaultPath.ToString()));
  FileDialogQueue::Dialog dialog;
  dialog.mode = static_cast<CefBrowserHost::FileDialogMode>(mode);
  dialog.title = title;
  dialog.defaultPath = defaultPath;
  dialog.filters = std::move(filters);
  dialog.selectedFilter = selectedFilter;
  // Each dialog gets its own callback, which carries the asking browser and the readContents
  // choice until the answer arrives.
  dialog.callback = new RunFileDialogCallback(browser, readContents);
  dialogs->Run(browser, std::move(dialog));
}

void WindowRequests::OpenLogWindow(int number) {
  CEF_REQUIRE_UI_THREAD();
  if (createLogWindow) createLogWindow(number);
}

void WindowRequests::SearchPage(CefRefPtr<CefBrowser> browser, const CefString& text, bool forward,
                                bool matchCase, bool findNext) {
  CEF_REQUIRE_UI_THREAD();
  if (CefRefPtr<CefBrowserHost> host = browser->GetHost()) {
    host->Find(0, text, forward, matchCase, findNext);
  }
}

void WindowRequests::StopSearch(CefRefPtr<CefBrowser> browser) {
  CEF_REQUIRE_UI_THREAD();
  // True also clears the selection that the search left on the page.
  if (CefRefPtr<CefBrowserHost> host = browser->GetHost()) host->StopFinding(true);
}
