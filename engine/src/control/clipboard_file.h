// The engine's side of the clipboard stand-in (the platform's side is in
// include/cef_platform_hooks.h).
#ifndef CEF_SRC_CONTROL_CLIPBOARD_FILE_H_
#define CEF_SRC_CONTROL_CLIPBOARD_FILE_H_

#include <string>

#include "include/cef_platform_hooks.h"

namespace cefengine {

// The switch that hands the browser's clipboard file to its renderers.
extern const char kClipboardFileSwitch[];

// The file the embedder chose (CefSettings.clipboard_file, or the switch in a renderer); empty
// selects "clipboard" in a folder of the user's own, "engine-clipboard-<uid>" in
// $XDG_RUNTIME_DIR (or /tmp), made with mode 0700 and refused when someone else has it.
void SetClipboardFilePath(const std::string& path);
std::string ClipboardFilePath();

}  // namespace cefengine

#endif  // CEF_SRC_CONTROL_CLIPBOARD_FILE_H_
