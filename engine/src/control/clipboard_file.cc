#include "src/control/clipboard_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <mutex>

#include "include/base/cef_logging.h"

namespace cefengine {

const char kClipboardFileSwitch[] = "clipboard-file";

namespace {

struct ClipboardLocation {
  std::mutex lock;
  std::string path;
};

ClipboardLocation& Location() {
  static ClipboardLocation* location = new ClipboardLocation();
  return *location;
}

std::string PrivateFolder() {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  std::string base = runtime && *runtime ? runtime : "/tmp";
  return base + "/engine-clipboard-" + std::to_string(getuid());
}

// A shared folder such as /tmp lets anyone make the folder first or put a link in its place:
// only a real folder of this user that nobody else may enter is used.
bool EnsurePrivateFolder(const std::string& folder) {
  if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return false;
  struct stat info;
  if (lstat(folder.c_str(), &info) != 0) return false;
  if (!S_ISDIR(info.st_mode) || info.st_uid != getuid() || (info.st_mode & 077) != 0) {
    LOG(ERROR) << "The clipboard folder " << folder << " is not private; clipboard not kept";
    return false;
  }
  return true;
}

bool WriteAll(int fd, const std::string& text) {
  size_t written = 0;
  while (written < text.size()) {
    ssize_t n = write(fd, text.data() + written, text.size() - written);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    written += static_cast<size_t>(n);
  }
  return true;
}

}  // namespace

void SetClipboardFilePath(const std::string& path) {
  std::lock_guard<std::mutex> guard(Location().lock);
  Location().path = path;
}

std::string ClipboardFilePath() {
  {
    std::lock_guard<std::mutex> guard(Location().lock);
    if (!Location().path.empty()) return Location().path;
  }
  return PrivateFolder() + "/clipboard";
}

bool WriteClipboardText(const std::string& text) {
  std::string path = ClipboardFilePath();
  std::string folder = path.substr(0, path.rfind('/'));
  if (folder == PrivateFolder() && !EnsurePrivateFolder(folder)) return false;
  // Written beside under a new name and renamed, so that a reader never sees half a text and
  // nothing already at the temporary name is followed or reused.
  std::string temporary = path + ".XXXXXX";
  int fd = mkstemp(temporary.data());
  if (fd < 0) return false;
  bool written = WriteAll(fd, text);
  written = close(fd) == 0 && written;
  if (!written || std::rename(temporary.c_str(), path.c_str()) != 0) {
    unlink(temporary.c_str());
    return false;
  }
  return true;
}

std::string ReadClipboardText() {
  int fd = open(ClipboardFilePath().c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return std::string();
  std::string text;
  char buffer[16 * 1024];
  for (;;) {
    ssize_t n = read(fd, buffer, sizeof(buffer));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    text.append(buffer, static_cast<size_t>(n));
  }
  close(fd);
  return text;
}

}  // namespace cefengine
