#ifndef SHARED_IO_REGULARFILEREADER_H_
#define SHARED_IO_REGULARFILEREADER_H_

#include <cstdint>
#include <string>

#include <boost/filesystem/path.hpp>

// Reads a whole file whose path comes from outside (game output, the work
// directory): only a regular file is read, so nothing there can block the
// reader (a FIFO, a device) or make it read without end.
class RegularFileReader {
 public:
  // |followLinks| false refuses a symbolic link as the last path element;
  // a file larger than |maxSize| bytes is refused.
  RegularFileReader(bool followLinks, uint64_t maxSize);

  // True with the file's bytes in |contents|; false with the reason in
  // |failure| (the system's message, or why the file was refused).
  bool Read(const boost::filesystem::path& path, std::string& contents,
            std::string& failure) const;

 private:
  const bool followLinks;
  const uint64_t maxSize;
};

#endif  // SHARED_IO_REGULARFILEREADER_H_
