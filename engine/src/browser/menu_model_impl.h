// The entries of a context menu.
#ifndef CEF_SRC_BROWSER_MENU_MODEL_IMPL_H_
#define CEF_SRC_BROWSER_MENU_MODEL_IMPL_H_

#include <string>
#include <vector>

#include "include/cef_menu_model.h"

namespace cefengine {

// Positions count from 0 and include separators; removing an entry moves the later ones down by
// one. A position out of range is not an error: it gives -1, an empty label or MENUITEMTYPE_NONE.
class MenuModelImpl : public CefMenuModel {
 public:
  bool Clear() override;
  int GetCount() override;
  bool AddSeparator() override;
  bool AddItem(int command_id, const CefString& label) override;
  bool Remove(int command_id) override;
  bool RemoveAt(int index) override;
  int GetIndexOf(int command_id) override;
  int GetCommandIdAt(int index) override;
  CefString GetLabelAt(int index) override;
  MenuItemType GetTypeAt(int index) override;

 private:
  struct Item {
    int command_id;
    std::string label;
    MenuItemType type;
  };
  // The size is cast to int to keep the comparison signed. Each access by position must pass this
  // check first.
  bool IsIndex(int index) const { return index >= 0 && index < static_cast<int>(items_.size()); }

  std::vector<Item> items_;

  IMPLEMENT_REFCOUNTING(MenuModelImpl);
};

}  // namespace cefengine

#endif  // CEF_SRC_BROWSER_MENU_MODEL_IMPL_H_
