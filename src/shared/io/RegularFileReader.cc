/*
 * Opens the path once and does every check on that open descriptor, so the file whose type and
 * size are tested is the one that is read, even if the path is replaced meanwhile. An empty
 * failure text marks success from one step to the next, and the descriptor is closed on every path
 * after the open. The caller's contents change only on success.
 */
#include "shared/io/RegularFileReader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "osx/io/LastErrorCode.h"

RegularFileReader::RegularFileReader(bool followLinks, uint64_t maxSize)
    : followLinks(followLinks), maxSize(maxSize) {}

bool RegularFileReader::Read(const boost::filesystem::path& path, std::string& contents,
                             std::string& failure) const {
  // Opening without blocking: a FIFO would otherwise wait here for a writer.
  int flags = O_RDONLY | O_NONBLOCK | O_CLOEXEC;
  if (!followLinks) flags |= O_NOFOLLOW;
  const int fd = open(path.c_str(), flags);
  if (fd < 0) {
    failure = GetLastErrorCode().message();
    return false;
  }
  struct stat status;
  failure.clear();
  if (fstat(fd, &status) != 0)
    failure = GetLastErrorCode().message();
  else if (!S_ISREG(status.st_mode))
    failure = "Not a regular file";
  else if (static_cast<uint64_t>(status.st_size) > maxSize)
    failure = "Larger than " + std::to_string(maxSize) + " bytes";

  std::string bytes;
  if (failure.empty()) {
    bytes.resize(static_cast<size_t>(status.st_size));
    size_t done = 0;
    while (done < bytes.size()) {
      const ssize_t count = read(fd, bytes.data() + done, bytes.size() - done);
      if (count < 0 && errno == EINTR) continue;
      if (count < 0) {
        failure = GetLastErrorCode().message();
        break;
      }
      // The file shrank after its size was taken; the shorter content still counts as success.
      // Bytes added since then are not read.
      if (count == 0) break;
      done += static_cast<size_t>(count);
    }
    bytes.resize(done);
  }
  close(fd);
  if (!failure.empty()) return false;
  contents = std::move(bytes);
  return true;
}
