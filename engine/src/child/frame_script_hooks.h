// How a renderer's frames reach the page runtime's scripts: the runtime installs these when
// it starts; without them a frame has no script context and runs no script.
#ifndef CEF_SRC_CHILD_FRAME_SCRIPT_HOOKS_H_
#define CEF_SRC_CHILD_FRAME_SCRIPT_HOOKS_H_

#include <functional>
#include <string>

#include "include/cef_frame.h"

namespace cefengine {

struct FrameScriptHooks {
  // The script context of the browser's current document, or null. Render thread.
  std::function<CefRefPtr<CefV8Context>(int browser_id)> context_of;
  // Runs |code| in the browser's current document. Render thread.
  std::function<void(int browser_id, const std::string& code, const std::string& script_url,
                     int start_line)>
      execute;
};

void SetFrameScriptHooks(FrameScriptHooks hooks);
const FrameScriptHooks& GetFrameScriptHooks();

}  // namespace cefengine

#endif  // CEF_SRC_CHILD_FRAME_SCRIPT_HOOKS_H_
