/*
 * Plays out user actions by calling the client's handlers directly, without drawing a menu or
 * moving a pointer. Each function finds its handler through the browser's host and client, and
 * returns early when either the client or the handler is absent. The menu path fills a model with
 * defaults, lets the client change it, and counts what is left.
 */
#include "src/browser/user_input.h"

#include "include/cef_client.h"
#include "include/wrapper/cef_helpers.h"
#include "src/browser/context_menu_params_impl.h"
#include "src/browser/drag_data_impl.h"
#include "src/browser/menu_model_impl.h"

namespace cefengine {

namespace {

// The entries the engine offers for what was clicked.
void AddDefaultEntries(CefRefPtr<CefMenuModel> model, int type_flags) {
  // Editable is tested first, so a selection inside a text field gets the full editing menu, which
  // has Copy already. That menu counts nine entries, two of them separators.
  if (type_flags & CM_TYPEFLAG_EDITABLE) {
    model->AddItem(MENU_ID_UNDO, "Undo");
    model->AddItem(MENU_ID_REDO, "Redo");
    model->AddSeparator();
    model->AddItem(MENU_ID_CUT, "Cut");
    model->AddItem(MENU_ID_COPY, "Copy");
    model->AddItem(MENU_ID_PASTE, "Paste");
    model->AddItem(MENU_ID_DELETE, "Delete");
    model->AddSeparator();
    model->AddItem(MENU_ID_SELECT_ALL, "Select All");
  } else if (type_flags & CM_TYPEFLAG_SELECTION) {
    model->AddItem(MENU_ID_COPY, "Copy");
  } else {
    model->AddItem(MENU_ID_BACK, "Back");
    model->AddItem(MENU_ID_FORWARD, "Forward");
    model->AddItem(MENU_ID_RELOAD, "Reload");
  }
}

}  // namespace

int OpenContextMenu(CefRefPtr<CefBrowser> browser, int type_flags) {
  CEF_REQUIRE_UI_THREAD();
  CefRefPtr<CefClient> client = browser->GetHost()->GetClient();
  CefRefPtr<CefContextMenuHandler> handler = client ? client->GetContextMenuHandler() : nullptr;
  if (!handler) return -1;
  CefRefPtr<CefMenuModel> model = new MenuModelImpl();
  AddDefaultEntries(model, type_flags);
  CefRefPtr<CefFrame> frame = browser->GetMainFrame();
  handler->OnBeforeContextMenu(browser, frame,
                               new ContextMenuParamsImpl(type_flags, frame->GetURL()), model);
  // Counted after the client has had its chance to add or remove entries; separators count too.
  int count = model->GetCount();
  // No menu is shown and no command chosen, so the client hears of the dismissal at once.
  handler->OnContextMenuDismissed(browser, frame);
  return count;
}

bool DragLinkOnto(CefRefPtr<CefBrowser> browser, const std::string& link_url) {
  CEF_REQUIRE_UI_THREAD();
  CefRefPtr<CefClient> client = browser->GetHost()->GetClient();
  CefRefPtr<CefDragHandler> handler = client ? client->GetDragHandler() : nullptr;
  // Without a handler nobody can refuse the drag, so it counts as accepted.
  if (!handler) return false;
  CefRefPtr<CefDragData> data = CefDragData::Create();
  data->SetLinkURL(link_url);
  // The client is offered copy and link, not move; its answer of true means refusal.
  return handler->OnDragEnter(browser, data,
                              static_cast<CefDragHandler::DragOperationsMask>(DRAG_OPERATION_COPY |
                                                                              DRAG_OPERATION_LINK));
}

}  // namespace cefengine
