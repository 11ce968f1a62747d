// The page runtime as the renderer's plumbing creates it.
#ifndef CEF_SRC_RENDERER_PAGE_RUNTIME_FACTORY_H_
#define CEF_SRC_RENDERER_PAGE_RUNTIME_FACTORY_H_

#include "include/cef_render_process_handler.h"

namespace cefengine {

// The application's render-process handler of this renderer, as the plumbing knows it (the
// plumbing defines it); null when the application has none, and the documents then run
// without handler events.
CefRefPtr<CefRenderProcessHandler> PageRuntimeRenderProcessHandler();

}  // namespace cefengine

#endif  // CEF_SRC_RENDERER_PAGE_RUNTIME_FACTORY_H_
