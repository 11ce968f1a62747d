// Focus changes of a browser; headless windows never take focus from the user.
#ifndef CEF_INCLUDE_CEF_FOCUS_HANDLER_H_
#define CEF_INCLUDE_CEF_FOCUS_HANDLER_H_

#include "include/cef_base.h"

class CefFocusHandler : public virtual CefBase {};

#endif  // CEF_INCLUDE_CEF_FOCUS_HANDLER_H_
