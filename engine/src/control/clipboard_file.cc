#include "src/control/clipboard_file.h"

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace cefengine {

std::string ClipboardFilePath() {
  if (const char* file = std::getenv("TESSARION_CLIPBOARD_FILE"); file && *file) return file;
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  std::string folder = runtime && *runtime ? runtime : "/tmp";
  return folder + "/tessarion-clipboard-" + std::to_string(getuid());
}

bool WriteClipboardText(const std::string& text) {
  // Written beside and renamed, so that a reader never sees half a text.
  std::string path = ClipboardFilePath();
  std::string temporary = path + ".tmp" + std::to_string(getpid());
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out << text;
    if (!out.good()) return false;
  }
  return std::rename(temporary.c_str(), path.c_str()) == 0;
}

std::string ReadClipboardText() {
  std::ifstream in(ClipboardFilePath(), std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace cefengine
