// Acts as the user on a browser's page, so that tests reach the client's context-menu, drag
// and keyboard handlers. UI thread.
#ifndef CEF_SRC_BROWSER_USER_INPUT_H_
#define CEF_SRC_BROWSER_USER_INPUT_H_

#include <string>

#include "include/cef_browser.h"

namespace cefengine {

// A right-click on content of |type_flags| (cef_context_menu_type_flags_t). Returns the number
// of entries left to show after OnBeforeContextMenu; -1 when the client has no handler.
int OpenContextMenu(CefRefPtr<CefBrowser> browser, int type_flags);

// A link dragged onto the page. True when the client refused it.
bool DragLinkOnto(CefRefPtr<CefBrowser> browser, const std::string& link_url);

}  // namespace cefengine

#endif  // CEF_SRC_BROWSER_USER_INPUT_H_
