// The script side of the page runtime: window, document, console, timers, location,
// history, window.open/close and XMLHttpRequest, built over a small object of native hooks.
#ifndef CEF_SRC_RENDERER_PAGE_BUILTINS_H_
#define CEF_SRC_RENDERER_PAGE_BUILTINS_H_

namespace cefengine {

// A function expression taking (hooks, url, title) that installs the globals and returns the
// runtime's entry points: fireTimer(id), fetchDone(id, failed, status, statusText, mimeType,
// body), contentLoaded(), loaded().
extern const char kPageBuiltinsScript[];

}  // namespace cefengine

#endif  // CEF_SRC_RENDERER_PAGE_BUILTINS_H_
