// Where and on what a context menu opened.
#ifndef CEF_SRC_BROWSER_CONTEXT_MENU_PARAMS_IMPL_H_
#define CEF_SRC_BROWSER_CONTEXT_MENU_PARAMS_IMPL_H_

#include <string>

#include "include/cef_context_menu_handler.h"

namespace cefengine {

// Describes a context menu by its type flags and page address alone; position, link and selection
// have fixed empty answers. Both fields are const, so reads need no lock.
class ContextMenuParamsImpl : public CefContextMenuParams {
 public:
  ContextMenuParamsImpl(int type_flags, const std::string& page_url);

  int GetXCoord() override { return 0; }
  int GetYCoord() override { return 0; }
  TypeFlags GetTypeFlags() override { return static_cast<TypeFlags>(type_flags_); }
  CefString GetLinkUrl() override { return CefString(); }
  CefString GetPageUrl() override { return page_url_; }
  CefString GetSelectionText() override { return CefString(); }
  // Tests one bit, so flags that combine CM_TYPEFLAG_EDITABLE with others still give true.
  bool IsEditable() override { return (type_flags_ & CM_TYPEFLAG_EDITABLE) != 0; }

 private:
  const int type_flags_;
  const std::string page_url_;

  IMPLEMENT_REFCOUNTING(ContextMenuParamsImpl);
};

}  // namespace cefengine

#endif  // CEF_SRC_BROWSER_CONTEXT_MENU_PARAMS_IMPL_H_
