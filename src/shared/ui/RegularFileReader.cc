/*
 * Opens a path, makes sure it is a regular file within the limit, and reads it to its end into a
 * string. Each failure becomes an outcome, with a system error code where there is one, and
 * content is filled only on success. The size measured at the start is just a first guess: the
 * read loop goes on until the system reports the end of the file.
 */
#include "shared/ui/RegularFileReader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <utility>

#include "osx/io/LastErrorCode.h"

namespace {

constexpr size_t kGrowth = 64 * 1024;

// Closes the descriptor on every return path of the read. Copying is forbidden because two owners
// would close the same number twice.
class ScopedFd {
 public:
  explicit ScopedFd(int fd) : fd(fd) {}
  ~ScopedFd() {
    if (fd >= 0) ::close(fd);
  }
  ScopedFd(const ScopedFd&) = delete;
  ScopedFd& operator=(const ScopedFd&) = delete;
  int get() const { return fd; }

 private:
  int fd;
};

}  // namespace

// The result does not remember its limit, so pass the one given to the read or the text will name
// a wrong size.
std::string RegularFileReader::Result::Reason(uint64_t limit) const {
  switch (outcome) {
    case Outcome::Read:
      return std::string();
    case Outcome::TooLarge:
      return "larger than " + std::to_string(limit) + " bytes";
    case Outcome::NotRegular:
      if (error) return error.message();
      return "not a regular file";
    case Outcome::CannotOpen:
    case Outcome::ReadFailed:
      return error.message();
  }
  return std::string();
}

RegularFileReader::Result RegularFileReader::Read(const boost::filesystem::path& path,
                                                  uint64_t limit) {
  Result result;
  // O_CLOEXEC keeps the descriptor out of programs this process starts.
  ScopedFd fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
  if (fd.get() < 0) {
    result.outcome = Outcome::CannotOpen;
    result.error = GetLastErrorCode();
    return result;
  }
  struct stat info;
  // Asking the open descriptor instead of the path means the type and size belong to the very file
  // that is read, even if the path is replaced meanwhile.
  if (::fstat(fd.get(), &info) != 0) {
    result.outcome = Outcome::CannotOpen;
    result.error = GetLastErrorCode();
    return result;
  }
  if (!S_ISREG(info.st_mode)) {
    result.outcome = Outcome::NotRegular;
    if (S_ISDIR(info.st_mode)) {
      result.error = boost::system::error_code(EISDIR, boost::system::system_category());
    }
    return result;
  }
  if (static_cast<uint64_t>(info.st_size) > limit) {
    result.outcome = Outcome::TooLarge;
    return result;
  }

  std::string content(static_cast<size_t>(info.st_size), '\0');
  size_t done = 0;
  while (true) {
    // The file may have grown since it was measured: read on to its end, within the limit.
    if (done == content.size()) {
      if (content.size() > limit) {
        result.outcome = Outcome::TooLarge;
        return result;
      }
      // One byte past the limit is enough to prove a file too large. With a limit of 100 and a
      // file of 100 bytes, the buffer grows to 101 and the next read returns 0, which is accepted;
      // if a byte does arrive, the next pass refuses the file.
      content.resize(std::min<uint64_t>(limit + 1, content.size() + kGrowth));
    }
    ssize_t got = ::read(fd.get(), &content[done], content.size() - done);
    // A signal interrupted the call before it read anything, so it is simply tried again.
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      result.outcome = Outcome::ReadFailed;
      result.error = GetLastErrorCode();
      return result;
    }
    if (got == 0) break;
    done += static_cast<size_t>(got);
  }
  if (done > limit) {
    result.outcome = Outcome::TooLarge;
    return result;
  }
  // Cuts off the zero bytes of the buffer that no read filled, for instance when the file shrank.
  content.resize(done);
  result.content = std::move(content);
  return result;
}
