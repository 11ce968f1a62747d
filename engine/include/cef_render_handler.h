// Off-screen painting; headless windows paint nothing.
#ifndef CEF_INCLUDE_CEF_RENDER_HANDLER_H_
#define CEF_INCLUDE_CEF_RENDER_HANDLER_H_

#include "include/cef_base.h"

class CefRenderHandler : public virtual CefBase {};

#endif  // CEF_INCLUDE_CEF_RENDER_HANDLER_H_
