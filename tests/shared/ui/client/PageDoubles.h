// Stand-ins for what the engine hands the client handler about a page: a frame that records
// what is loaded into it, and a context menu with its parameters.
#ifndef TESTS_SHARED_UI_CLIENT_PAGEDOUBLES_H_
#define TESTS_SHARED_UI_CLIENT_PAGEDOUBLES_H_

#include <string>
#include <utility>
#include <vector>

#include "include/cef_context_menu_handler.h"
#include "include/cef_frame.h"
#include "include/cef_menu_model.h"
#include "include/cef_v8.h"
#include "include/test/cef_test_support.h"

// Keeps each LoadString call in order instead of showing anything, so a test can pass the frame to
// the handler's OnLoadError and then read which page and address came back, or that loads stayed
// empty.
class RecordingFrame : public cefengine::NoOpFrame {
 public:
  struct Load {
    std::string html;
    std::string url;
  };
  std::vector<Load> loads;

  void LoadString(const CefString& html, const CefString& url) override {
    loads.push_back({html.ToString(), url.ToString()});
  }
  bool IsMain() override { return false; }
  bool IsFocused() override { return false; }
  // Every instance reports the same identifier, so code that tells frames apart by it would see
  // them as one.
  int64 GetIdentifier() override { return 7; }
};

// Describes a click purely by its flag bits; link, page and selection texts stay empty even when
// the flags name a link or a selection.
class MenuParams : public CefContextMenuParams {
 public:
  explicit MenuParams(int flags) : flags(flags) {}
  int GetXCoord() override { return 10; }
  int GetYCoord() override { return 20; }
  TypeFlags GetTypeFlags() override { return static_cast<TypeFlags>(flags); }
  CefString GetLinkUrl() override { return CefString(); }
  CefString GetPageUrl() override { return CefString(); }
  CefString GetSelectionText() override { return CefString(); }
  // Derived from the same bits as GetTypeFlags so the two agree: CM_TYPEFLAG_EDITABLE alone gives
  // true, CM_TYPEFLAG_PAGE | CM_TYPEFLAG_SELECTION gives false.
  bool IsEditable() override { return (flags & CM_TYPEFLAG_EDITABLE) != 0; }

 private:
  const int flags;
  IMPLEMENT_REFCOUNTING(MenuParams);
};

// The engine's default entries: copy and paste.
class MenuModel : public CefMenuModel {
 public:
  bool Clear() override {
    items.clear();
    return true;
  }
  int GetCount() override { return static_cast<int>(items.size()); }
  // A separator is stored as an ordinary item with id -1, so it adds one to GetCount.
  bool AddSeparator() override { return AddItem(-1, ""); }
  bool AddItem(int command_id, const CefString& label) override {
    items.emplace_back(command_id, label.ToString());
    return true;
  }
  // Both removals report failure and leave items alone; only Clear takes entries away.
  bool Remove(int) override { return false; }
  bool RemoveAt(int) override { return false; }
  int GetIndexOf(int) override { return -1; }
  // The index is not checked and must lie between 0 and GetCount() - 1.
  int GetCommandIdAt(int index) override { return items[index].first; }
  CefString GetLabelAt(int index) override { return items[index].second; }
  MenuItemType GetTypeAt(int) override { return MENUITEMTYPE_COMMAND; }

  // Starting with two entries lets a test tell an untouched menu, count 2, from a cleared one,
  // count 0.
  std::vector<std::pair<int, std::string>> items{{MENU_ID_COPY, "Copy"},
                                                 {MENU_ID_PASTE, "Paste"}};

 private:
  IMPLEMENT_REFCOUNTING(MenuModel);
};

#endif  // TESTS_SHARED_UI_CLIENT_PAGEDOUBLES_H_
