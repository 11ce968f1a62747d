#ifndef SHARED_UI_RUNFILEDIALOGCALLBACK_H_
#define SHARED_UI_RUNFILEDIALOGCALLBACK_H_

#include <cstdint>
#include <vector>

#include <boost/filesystem/path.hpp>

#include "include/cef_browser.h"

// One file dialog of a page: answers the window that asked with the chosen paths, or, when the
// page asked for the contents and one file was chosen, with that file's bytes.
class RunFileDialogCallback : public CefRunFileDialogCallback {
 public:
  static constexpr const char REPLY[] = "open_file_dialog_callback";
  // A chosen file travels to the renderer in one message; a page asking for more is refused.
  static constexpr uint64_t MAX_FILE_BYTES = 64 * 1024 * 1024;

  RunFileDialogCallback(CefRefPtr<CefBrowser> browser, bool readContents);

  // UI thread, once per dialog.
  void OnFileDialogDismissed(int selectedFilter, const std::vector<CefString>& paths) override;

  // FILE thread: reads the chosen file and sends the reply from there.
  void ReadFile(int selectedFilter, boost::filesystem::path path) const;

 private:
  ~RunFileDialogCallback() override = default;

  void SendPaths(int selectedFilter, const std::vector<boost::filesystem::path>& paths) const;

  CefRefPtr<CefBrowser> browser;
  const bool readContents;

  IMPLEMENT_REFCOUNTING(RunFileDialogCallback);
};

#endif  // SHARED_UI_RUNFILEDIALOGCALLBACK_H_
