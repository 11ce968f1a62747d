#ifndef STARTPAD_FILES_LOGFILE_H_
#define STARTPAD_FILES_LOGFILE_H_

#include <ostream>
#include <string>

#include "startpad/files/File.h"

// The startpad's log: plain lines without time, level or thread, each flushed at its end
// (`std::endl`). A file that cannot be opened loses every line without a word.
class LogFile {
 public:
  // A new file and an empty one begin with the UTF-8 byte order mark; appending to a file
  // that holds text adds none.
  LogFile(const std::string& path, bool append, bool disabled);
  virtual ~LogFile();

  LogFile(const LogFile&) = delete;
  LogFile& operator=(const LogFile&) = delete;

  // Writes |text| as it is, with no line end, and flushes.
  virtual void writeLine(const std::string& text);

  // Numbers in decimal, a bool as "1" or "0".
  template <typename T>
  LogFile& operator<<(const T& value) {
    if (enabled)
      file.stream << value;
    return *this;
  }
  // `std::endl` ends the line and flushes.
  LogFile& operator<<(std::ostream& (*manipulator)(std::ostream&));

  File file;
  bool enabled;
};

#endif  // STARTPAD_FILES_LOGFILE_H_
