#ifndef SHARED_IO_EXCLUSIVEFILEWRITEHANDLER_H_
#define SHARED_IO_EXCLUSIVEFILEWRITEHANDLER_H_

#include <boost/filesystem/path.hpp>
#include <boost/system/error_code.hpp>

#include "include/cef_stream.h"

// Writes a file that it created itself: a new name only (an existing file or
// link there is never opened), readable by the owner alone. Other users can
// neither read a download in progress nor make it write somewhere else. The
// file stays locked (flock) until it is closed.
class ExclusiveFileWriteHandler : public CefWriteHandler {
 public:
  // Null when the file cannot be created; `error` then holds the reason.
  static CefRefPtr<ExclusiveFileWriteHandler> Create(const boost::filesystem::path& path,
                                                     boost::system::error_code& error);

  // Writes everything or reports fewer items; the reason stays in LastError().
  size_t Write(const void* ptr, size_t size, size_t n) override;
  int Seek(int64 offset, int whence) override;
  int64 Tell() override;
  int Flush() override;
  bool MayBlock() override { return true; }

  // Closes the file; a late write error of the system shows up here.
  boost::system::error_code Close();
  boost::system::error_code LastError() const { return lastError; }

 private:
  explicit ExclusiveFileWriteHandler(int fd);
  ~ExclusiveFileWriteHandler() override;

  int fd;
  boost::system::error_code lastError;

  IMPLEMENT_REFCOUNTING(ExclusiveFileWriteHandler);
};

#endif  // SHARED_IO_EXCLUSIVEFILEWRITEHANDLER_H_
