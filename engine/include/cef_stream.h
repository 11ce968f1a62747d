// Engine streams: readers and writers over files, memory and handlers.
//
// Read and Write take an item size and count and return the number of whole items
// transferred. Seek takes SEEK_SET/SEEK_CUR/SEEK_END and returns 0 on success. A failed
// CreateForFile returns null and leaves errno as the failed open set it. File descriptors are
// opened close-on-exec.
#ifndef CEF_INCLUDE_CEF_STREAM_H_
#define CEF_INCLUDE_CEF_STREAM_H_

#include <cstdio>

#include "include/cef_base.h"

class CefReadHandler : public virtual CefBase {
 public:
  virtual size_t Read(void* ptr, size_t size, size_t n) = 0;
  virtual int Seek(int64 offset, int whence) = 0;
  virtual int64 Tell() = 0;
  // Non-zero at the end of the data.
  virtual int Eof() = 0;
  virtual bool MayBlock() = 0;
};

class CefStreamReader : public virtual CefBase {
 public:
  // Opens |fileName| for reading (a folder is refused with EISDIR).
  static CefRefPtr<CefStreamReader> CreateForFile(const CefString& fileName);
  // Reads from a copy of |size| bytes at |data|.
  static CefRefPtr<CefStreamReader> CreateForData(void* data, size_t size);
  static CefRefPtr<CefStreamReader> CreateForHandler(CefRefPtr<CefReadHandler> handler);

  virtual size_t Read(void* ptr, size_t size, size_t n) = 0;
  virtual int Seek(int64 offset, int whence) = 0;
  virtual int64 Tell() = 0;
  virtual int Eof() = 0;
  virtual bool MayBlock() = 0;
};

class CefWriteHandler : public virtual CefBase {
 public:
  virtual size_t Write(const void* ptr, size_t size, size_t n) = 0;
  virtual int Seek(int64 offset, int whence) = 0;
  virtual int64 Tell() = 0;
  virtual int Flush() = 0;
  virtual bool MayBlock() = 0;
};

class CefStreamWriter : public virtual CefBase {
 public:
  // Creates |fileName| or truncates it; missing parent folders are not created.
  static CefRefPtr<CefStreamWriter> CreateForFile(const CefString& fileName);
  static CefRefPtr<CefStreamWriter> CreateForHandler(CefRefPtr<CefWriteHandler> handler);

  // Returns the number of items really written.
  virtual size_t Write(const void* ptr, size_t size, size_t n) = 0;
  virtual int Seek(int64 offset, int whence) = 0;
  virtual int64 Tell() = 0;
  virtual int Flush() = 0;
  virtual bool MayBlock() = 0;
};

#endif  // CEF_INCLUDE_CEF_STREAM_H_
