// The engine's side of the headless windows (the platform's side is in
// include/cef_platform_hooks.h).
#ifndef CEF_SRC_BROWSER_HEADLESS_WINDOW_H_
#define CEF_SRC_BROWSER_HEADLESS_WINDOW_H_

#include <string>
#include <vector>

#include "include/cef_platform_hooks.h"

namespace cefengine {

// The engine's side of the window records: made with a browser, gone with it.
class HeadlessWindowRegistry {
 public:
  static CefWindowHandle Open(int browser_id, const CefWindowInfo& info);
  static void Close(CefWindowHandle handle);
  static void SetUrl(CefWindowHandle handle, const std::string& url);
  static std::vector<HeadlessWindowState> List();
  static bool Find(int browser_id, HeadlessWindowState& state);
};

// Where window frames persist between runs, as the embedder set it (CefSettings); empty keeps
// them in memory for the life of the process.
void SetWindowFramesFilePath(const std::string& path);
std::string WindowFramesFilePath();

}  // namespace cefengine

#endif  // CEF_SRC_BROWSER_HEADLESS_WINDOW_H_
