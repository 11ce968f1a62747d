/*
 * Opens the log in the constructor and sends all output through the stream of its File. A disabled
 * log never opens the file, and each write checks the flag again.
 */
#include "startpad/files/LogFile.h"

#include <sys/stat.h>

namespace {

constexpr char kByteOrderMark[] = "\xEF\xBB\xBF";

// A path that stat cannot read counts as empty.
bool HoldsBytes(const std::string& path) {
  struct stat status;
  return ::stat(path.c_str(), &status) == 0 && status.st_size > 0;
}

}  // namespace

LogFile::LogFile(const std::string& path, bool append, bool disabled)
    : file(path), enabled(!disabled) {
  if (!enabled)
    return;
  // A second mark in the middle of the file would show as a stray character in every reader.
  const bool needsMark = !append || !HoldsBytes(file.path);
  const std::ios_base::openmode mode =
      std::ios::out | std::ios::binary | (append ? std::ios::app : std::ios::trunc);
  if (!file.openFile(mode))
    return;
  if (needsMark)
    file.stream << kByteOrderMark;
  // Puts the mark on disk even if no line ever follows.
  file.stream.flush();
}

LogFile::~LogFile() {
  file.close();
}

void LogFile::writeLine(const std::string& text) {
  if (!enabled)
    return;
  file.stream << text;
  file.stream.flush();
}

// std::endl is itself a template, so the generic operator cannot deduce its type; this overload
// gives it one.
LogFile& LogFile::operator<<(std::ostream& (*manipulator)(std::ostream&)) {
  if (enabled)
    manipulator(file.stream);
  return *this;
}
