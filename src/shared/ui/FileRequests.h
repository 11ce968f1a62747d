#ifndef SHARED_UI_FILEREQUESTS_H_
#define SHARED_UI_FILEREQUESTS_H_

#include <string>

#include <boost/filesystem/path.hpp>

#include "include/cef_browser.h"
#include "include/wrapper/cef_resource_manager.h"

class UIProvider;

// The requests that open a folder or a text file on the desktop and copy an entry of the
// packaged pages to a file.
class FileRequests {
 public:
  static constexpr const char OPEN_REPLY[] = "open_file_callback";
  static constexpr const char EXTRACT_REPLY[] = "extract_file_callback";

  // |uiProvider| belongs to |resourceManager|, which copies keep alive while they run.
  FileRequests(CefRefPtr<CefResourceManager> resourceManager, UIProvider* uiProvider);

  // UI thread. "open_directory" and "open_text_file": one "open_file_callback" [token, opened].
  // The path is used as sent: the page names what the user asked to see.
  void OpenDirectory(CefRefPtr<CefBrowser> browser, int token, const std::string& path) const;
  void OpenTextFile(CefRefPtr<CefBrowser> browser, int token, const std::string& path) const;

  // UI thread. "extract_file": copies on a thread of its own and answers from there with
  // "extract_file_callback" [token, true] or [token, false, error].
  void ExtractFile(CefRefPtr<CefBrowser> browser, int token, const std::string& name,
                   const std::string& destination) const;

 private:
  CefRefPtr<CefResourceManager> resourceManager;
  UIProvider* const uiProvider;
};

#endif  // SHARED_UI_FILEREQUESTS_H_
