#ifndef STARTPAD_UNPACK_ZIPUNPACKER_H_
#define STARTPAD_UNPACK_ZIPUNPACKER_H_

#include <string>

class File;
class LogFile;

// Extracts a zip archive below a folder, entry by entry in archive order.
class ZipUnpacker {
 public:
  // True when every entry was extracted whole and matched its recorded size and CRC. Stops at
  // the first bad entry; entries extracted before it stay on disk.
  static bool unpackFile(const File& zip, const File& folder, LogFile& log);

  // Whether an entry name would land outside the folder it is extracted to: an absolute name,
  // a drive prefix or a ".." component (backslashes read as slashes).
  static bool escapesFolder(const std::string& entryName);
};

#endif  // STARTPAD_UNPACK_ZIPUNPACKER_H_
