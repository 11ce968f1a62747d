/*
 * Wraps the descriptor of one newly created file as an engine write handler. Create opens and
 * locks it, Write hands bytes straight to the system, and Close ends it, at the latest from the
 * destructor. A write error stays in lastError, where Flush and Close report it.
 */
#include "shared/io/ExclusiveFileWriteHandler.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

#include "osx/io/LastErrorCode.h"

CefRefPtr<ExclusiveFileWriteHandler> ExclusiveFileWriteHandler::Create(
    const boost::filesystem::path& path,
    boost::system::error_code& error) {
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) {
    error = GetLastErrorCode();
    return nullptr;
  }
  // Held while the file is written: whoever clears out leftovers sees that it is in use.
  flock(fd, LOCK_EX | LOCK_NB);
  error.clear();
  return new ExclusiveFileWriteHandler(fd);
}

ExclusiveFileWriteHandler::ExclusiveFileWriteHandler(int fd) : fd(fd) {}

ExclusiveFileWriteHandler::~ExclusiveFileWriteHandler() {
  Close();
}

size_t ExclusiveFileWriteHandler::Write(const void* ptr, size_t size, size_t n) {
  if (fd < 0 || size == 0)
    return 0;
  const char* data = static_cast<const char*>(ptr);
  size_t left = size * n;
  while (left > 0) {
    ssize_t written = ::write(fd, data, left);
    if (written < 0 && errno == EINTR)
      continue;
    // A write of zero bytes sets no errno, so it is reported as a full disk.
    if (written <= 0) {
      lastError = written < 0 ? GetLastErrorCode()
                              : boost::system::error_code(ENOSPC, boost::system::system_category());
      break;
    }
    data += written;
    left -= static_cast<size_t>(written);
  }
  // Whole items count: 10 of 12 bytes written in items of 4 give 2.
  return (size * n - left) / size;
}

int ExclusiveFileWriteHandler::Seek(int64 offset, int whence) {
  if (fd < 0 || ::lseek(fd, offset, whence) < 0)
    return -1;
  return 0;
}

int64 ExclusiveFileWriteHandler::Tell() {
  return fd < 0 ? -1 : ::lseek(fd, 0, SEEK_CUR);
}

int ExclusiveFileWriteHandler::Flush() {
  // Nothing is buffered here; a failed write is what a flush would report.
  return lastError ? -1 : 0;
}

boost::system::error_code ExclusiveFileWriteHandler::Close() {
  if (fd < 0)
    return lastError;
  // An earlier write error is the first cause and is kept.
  if (::close(fd) != 0 && !lastError)
    lastError = GetLastErrorCode();
  // Cleared even after a failed close, so that a second Close cannot hit a reused descriptor.
  fd = -1;
  return lastError;
}
