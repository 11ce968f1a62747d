#ifndef TESTS_SUPPORT_UI_PAGEBROWSER_H_
#define TESTS_SUPPORT_UI_PAGEBROWSER_H_

#include <mutex>
#include <string>
#include <vector>

#include "include/cef_browser.h"
#include "support/game/RecordingBrowser.h"

namespace uitest {

// What a page asked of its window's host.
struct DialogCall {
  int mode = 0;
  std::string title;
  std::string defaultPath;
  std::vector<std::string> filters;
  int selectedFilter = 0;
  CefRefPtr<CefRunFileDialogCallback> callback;
};

struct FindCall {
  int identifier = 0;
  std::string text;
  bool forward = false;
  bool matchCase = false;
  bool findNext = false;
};

class PageBrowserHost;

// A window showing a page at a given address: it records the messages sent to its renderer,
// and its host records dialogs (left open until the test answers them) and searches.
class PageBrowser : public RecordingBrowser {
 public:
  explicit PageBrowser(std::string url = "korvan://launcher/launcher.html");
  ~PageBrowser() override;

  // A dialog left open holds its window, as the engine's would until the window closes: a test
  // that ends with open dialogs lets go of them here, without answering.
  static void DropOpenDialogs();

  void SetUrl(const std::string& url);
  std::string Url() const;

  std::vector<DialogCall> Dialogs() const;
  // Answers the oldest dialog not answered yet, as the engine would; false when none is open.
  bool AnswerDialog(int selectedFilter, const std::vector<std::string>& paths);
  std::vector<FindCall> Finds() const;
  std::vector<bool> StopFindings() const;

  int GetIdentifier() override { return identifier; }
  CefRefPtr<CefBrowserHost> GetHost() override;
  CefRefPtr<CefFrame> GetMainFrame() override;

 private:
  friend class PageBrowserHost;

  const int identifier;
  mutable std::mutex mutex;
  std::string url;
  std::vector<DialogCall> dialogs;
  size_t answered = 0;
  std::vector<FindCall> finds;
  std::vector<bool> stopFindings;
};

}  // namespace uitest

#endif  // TESTS_SUPPORT_UI_PAGEBROWSER_H_
