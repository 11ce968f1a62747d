/*
 * Keeps a menu as a flat list in the order of adding; lookups and removals by position share one
 * range check, and removal by command id first turns the id into a position.
 */
#include "src/browser/menu_model_impl.h"

namespace cefengine {

bool MenuModelImpl::Clear() {
  items_.clear();
  return true;
}

int MenuModelImpl::GetCount() { return static_cast<int>(items_.size()); }

bool MenuModelImpl::AddSeparator() {
  // A separator has no command, so it carries -1 as its id.
  items_.push_back({-1, std::string(), MENUITEMTYPE_SEPARATOR});
  return true;
}

bool MenuModelImpl::AddItem(int command_id, const CefString& label) {
  items_.push_back({command_id, label.ToString(), MENUITEMTYPE_COMMAND});
  return true;
}

// An unknown id becomes index -1, which RemoveAt turns down with false.
bool MenuModelImpl::Remove(int command_id) { return RemoveAt(GetIndexOf(command_id)); }

bool MenuModelImpl::RemoveAt(int index) {
  if (!IsIndex(index)) return false;
  items_.erase(items_.begin() + index);
  return true;
}

int MenuModelImpl::GetIndexOf(int command_id) {
  for (size_t i = 0; i < items_.size(); ++i) {
    // With duplicate ids the first entry wins, so Remove takes out one entry per call.
    if (items_[i].command_id == command_id) return static_cast<int>(i);
  }
  return -1;
}

int MenuModelImpl::GetCommandIdAt(int index) { return IsIndex(index) ? items_[index].command_id : -1; }

CefString MenuModelImpl::GetLabelAt(int index) {
  return IsIndex(index) ? CefString(items_[index].label) : CefString();
}

CefMenuModel::MenuItemType MenuModelImpl::GetTypeAt(int index) {
  return IsIndex(index) ? items_[index].type : MENUITEMTYPE_NONE;
}

}  // namespace cefengine
