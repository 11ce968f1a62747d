// The clipboard stand-in: a file whose contents are the clipboard's text.
#ifndef CEF_SRC_CONTROL_CLIPBOARD_FILE_H_
#define CEF_SRC_CONTROL_CLIPBOARD_FILE_H_

#include <string>

namespace cefengine {

// $TESSARION_CLIPBOARD_FILE, else "tessarion-clipboard" in $XDG_RUNTIME_DIR (or /tmp).
std::string ClipboardFilePath();

// Replaces the clipboard's text; false when the file cannot be written.
bool WriteClipboardText(const std::string& text);

// The clipboard's text; empty when there is none.
std::string ReadClipboardText();

}  // namespace cefengine

#endif  // CEF_SRC_CONTROL_CLIPBOARD_FILE_H_
