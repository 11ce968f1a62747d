// The engine's CefDragData.
#ifndef CEF_SRC_BROWSER_DRAG_DATA_IMPL_H_
#define CEF_SRC_BROWSER_DRAG_DATA_IMPL_H_

#include <mutex>
#include <string>
#include <vector>

#include "include/cef_drag_data.h"

namespace cefengine {

// A drag's contents, empty when created and filled through the setters. Getters return copies, so
// a caller's value does not change when a setter runs later.
class DragDataImpl : public CefDragData {
 public:
  bool IsReadOnly() override { return false; }
  bool IsLink() override;
  bool IsFragment() override;
  bool IsFile() override;
  CefString GetLinkURL() override;
  CefString GetFragmentText() override;
  bool GetFileNames(std::vector<CefString>& names) override;
  void SetLinkURL(const CefString& url) override;
  void SetFragmentText(const CefString& text) override;
  void AddFile(const CefString& path, const CefString& display_name) override;

 private:
  // Guards the three fields below. Each method locks for itself, so two calls in a row may see
  // different contents.
  std::mutex lock_;
  std::string link_url_;
  std::string fragment_text_;
  std::vector<std::string> files_;

  IMPLEMENT_REFCOUNTING(DragDataImpl);
};

}  // namespace cefengine

#endif  // CEF_SRC_BROWSER_DRAG_DATA_IMPL_H_
