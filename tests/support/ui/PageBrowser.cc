/*
 * Acts as a browser window without an engine: calls on its host or main frame end up as records or
 * as the current URL in the PageBrowser itself. GetHost and GetMainFrame make a new thin wrapper
 * each time, which holds a reference to the browser, so all wrappers of one browser share its
 * state. The browser's mutex guards that state, and tests read it as copies. A global set of live
 * browsers lets DropOpenDialogs reach the callbacks of every window.
 */
#include "support/ui/PageBrowser.h"

#include <atomic>
#include <set>
#include <utility>

#include "include/test/cef_test_support.h"

namespace uitest {

namespace {

std::atomic<int> g_nextIdentifier{1000};

// Guards the set below. Where both locks are needed, this one is taken before a browser's mutex.
std::mutex g_liveLock;
// Plain pointers, not references, so being listed does not keep a browser alive.
std::set<PageBrowser*>& LiveBrowsers() {
  static std::set<PageBrowser*> live;
  return live;
}

// Loads change the browser's URL; the frame reads it there.
class PageFrame : public cefengine::NoOpFrame {
 public:
  explicit PageFrame(CefRefPtr<PageBrowser> browser) : browser(std::move(browser)) {}

  void LoadURL(const CefString& url) override { browser->SetUrl(url.ToString()); }
  void LoadString(const CefString&, const CefString& url) override {
    browser->SetUrl(url.ToString());
  }
  CefString GetURL() override { return browser->Url(); }
  CefRefPtr<CefBrowser> GetBrowser() override { return browser.get(); }

 private:
  CefRefPtr<PageBrowser> browser;
};

}  // namespace

class PageBrowserHost : public cefengine::NoOpBrowserHost {
 public:
  explicit PageBrowserHost(CefRefPtr<PageBrowser> browser) : browser(std::move(browser)) {}

  CefRefPtr<CefBrowser> GetBrowser() override { return browser.get(); }
  void RunFileDialog(FileDialogMode mode, const CefString& title,
                     const CefString& default_file_path,
                     const std::vector<CefString>& accept_filters, int selected_accept_filter,
                     CefRefPtr<CefRunFileDialogCallback> callback) override {
    DialogCall call;
    call.mode = mode;
    call.title = title.ToString();
    call.defaultPath = default_file_path.ToString();
    for (const CefString& filter : accept_filters) call.filters.push_back(filter.ToString());
    call.selectedFilter = selected_accept_filter;
    call.callback = callback;
    std::lock_guard<std::mutex> lock(browser->mutex);
    browser->dialogs.push_back(call);
  }
  void Find(int identifier, const CefString& searchText, bool forward, bool matchCase,
            bool findNext) override {
    std::lock_guard<std::mutex> lock(browser->mutex);
    browser->finds.push_back({identifier, searchText.ToString(), forward, matchCase, findNext});
  }
  void StopFinding(bool clearSelection) override {
    std::lock_guard<std::mutex> lock(browser->mutex);
    browser->stopFindings.push_back(clearSelection);
  }

 private:
  CefRefPtr<PageBrowser> browser;
};

PageBrowser::PageBrowser(std::string url) : identifier(g_nextIdentifier++), url(std::move(url)) {
  std::lock_guard<std::mutex> lock(g_liveLock);
  LiveBrowsers().insert(this);
}

// Takes g_liveLock, which is not recursive, so a thread holding it must not release the last
// reference to a browser.
PageBrowser::~PageBrowser() {
  std::lock_guard<std::mutex> lock(g_liveLock);
  LiveBrowsers().erase(this);
}

void PageBrowser::DropOpenDialogs() {
  std::vector<CefRefPtr<CefRunFileDialogCallback>> dropped;
  {
    std::lock_guard<std::mutex> live(g_liveLock);
    // A browser being destroyed has to get g_liveLock before its members go, so each pointer stays
    // valid during this loop.
    for (PageBrowser* browser : LiveBrowsers()) {
      std::lock_guard<std::mutex> lock(browser->mutex);
      for (DialogCall& call : browser->dialogs) {
        if (call.callback) dropped.push_back(call.callback);
        // The record stays and answered does not move, so this belongs after a test's last
        // AnswerDialog.
        call.callback = nullptr;
      }
    }
  }
  // Released outside the locks: the last reference to a window may go with them.
  dropped.clear();
}

void PageBrowser::SetUrl(const std::string& text) {
  std::lock_guard<std::mutex> lock(mutex);
  url = text;
}

std::string PageBrowser::Url() const {
  std::lock_guard<std::mutex> lock(mutex);
  return url;
}

// The copies share the callbacks of open dialogs; a test that keeps them also keeps those
// callbacks alive.
std::vector<DialogCall> PageBrowser::Dialogs() const {
  std::lock_guard<std::mutex> lock(mutex);
  return dialogs;
}

bool PageBrowser::AnswerDialog(int selectedFilter, const std::vector<std::string>& paths) {
  CefRefPtr<CefRunFileDialogCallback> callback;
  {
    std::lock_guard<std::mutex> lock(mutex);
    // answered is the index of the oldest open dialog. With two recorded, the first call takes
    // dialogs[0], the second dialogs[1], and a third finds answered at 2 and returns false.
    if (answered >= dialogs.size()) return false;
    callback = dialogs[answered].callback;
    dialogs[answered++].callback = nullptr;
  }
  std::vector<CefString> chosen(paths.begin(), paths.end());
  // Runs with the mutex released, so a callback may open another dialog or read the URL of this
  // browser without blocking on it.
  callback->OnFileDialogDismissed(selectedFilter, chosen);
  return true;
}

std::vector<FindCall> PageBrowser::Finds() const {
  std::lock_guard<std::mutex> lock(mutex);
  return finds;
}

std::vector<bool> PageBrowser::StopFindings() const {
  std::lock_guard<std::mutex> lock(mutex);
  return stopFindings;
}

CefRefPtr<CefBrowserHost> PageBrowser::GetHost() { return new PageBrowserHost(this); }

CefRefPtr<CefFrame> PageBrowser::GetMainFrame() { return new PageFrame(this); }

}  // namespace uitest
