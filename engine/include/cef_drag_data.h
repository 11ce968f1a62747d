// What is being dragged onto a browser.
#ifndef CEF_INCLUDE_CEF_DRAG_DATA_H_
#define CEF_INCLUDE_CEF_DRAG_DATA_H_

#include <vector>

#include "include/cef_base.h"

// Describes a drag's payload as a link, a text fragment or files, each with its own query and
// setter; CefDragHandler::OnDragEnter receives one when deciding whether to refuse the drag.
class CefDragData : public virtual CefBase {
 public:
  static CefRefPtr<CefDragData> Create();

  virtual bool IsReadOnly() = 0;
  virtual bool IsLink() = 0;
  virtual bool IsFragment() = 0;
  virtual bool IsFile() = 0;
  virtual CefString GetLinkURL() = 0;
  virtual CefString GetFragmentText() = 0;
  virtual bool GetFileNames(std::vector<CefString>& names) = 0;
  virtual void SetLinkURL(const CefString& url) = 0;
  virtual void SetFragmentText(const CefString& text) = 0;
  // Takes one file per call, so a drag of several files needs a call for each.
  virtual void AddFile(const CefString& path, const CefString& display_name) = 0;
};

#endif  // CEF_INCLUDE_CEF_DRAG_DATA_H_
