// One browser of the renderer: its current document and its back/forward list. The list is
// kept here, so that a step through it can be shown to OnBeforeNavigation with its target.
#ifndef CEF_SRC_RENDERER_PAGE_BROWSER_H_
#define CEF_SRC_RENDERER_PAGE_BROWSER_H_

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "src/renderer/page_context.h"

namespace cefengine {

class PageBrowser : public PageContext::Navigator,
                    public std::enable_shared_from_this<PageBrowser> {
 public:
  PageBrowser(PageHost* host, CefRefPtr<CefBrowser> browser);
  ~PageBrowser() override;

  void Load(const PageDocument& document);
  // The current document, or null.
  std::shared_ptr<PageContext> document() const { return document_; }
  void Close();

  void RequestNavigation(const std::string& url, cef_navigation_type_t type) override;
  void HistoryGo(int delta) override;
  int HistoryLength() override;
  void SameDocumentUrlChanged(const std::string& url) override;

 private:
  struct PendingNavigation {
    cef_navigation_type_t type;
    int target_index;
  };

  static PageNavigationKind KindOf(cef_navigation_type_t type);
  void Navigate(const std::string& url, cef_navigation_type_t type, int target_index);
  void RecordInHistory(const std::string& url);

  PageHost* host_;
  CefRefPtr<CefBrowser> browser_;
  std::shared_ptr<PageContext> document_;
  std::vector<std::string> entries_;
  int index_ = -1;
  std::optional<PendingNavigation> pending_;
  bool closed_ = false;
};

}  // namespace cefengine

#endif  // CEF_SRC_RENDERER_PAGE_BROWSER_H_
