// CefZipReader: reads a zip archive from a stream (over minizip).
//
// Encrypted entries refuse to open with an empty password; a CRC mismatch makes CloseFile
// (and so reading the entry to its end and closing it) fail.
#ifndef CEF_INCLUDE_CEF_ZIP_READER_H_
#define CEF_INCLUDE_CEF_ZIP_READER_H_

#include "include/cef_base.h"
#include "include/cef_stream.h"

class CefZipReader : public virtual CefBase {
 public:
  // Null when |stream| is not a readable zip archive. The reader starts on the first file.
  static CefRefPtr<CefZipReader> Create(CefRefPtr<CefStreamReader> stream);

  virtual bool MoveToFirstFile() = 0;
  virtual bool MoveToNextFile() = 0;
  virtual bool MoveToFile(const CefString& fileName, bool caseSensitive) = 0;
  // Closes the archive; later calls fail.
  virtual bool Close() = 0;

  // Of the current file. Names use '/' and end with '/' for folders.
  virtual CefString GetFileName() = 0;
  virtual int64 GetFileSize() = 0;
  virtual CefTime GetFileLastModified() = 0;

  virtual bool OpenFile(const CefString& password) = 0;
  virtual bool CloseFile() = 0;
  // Returns the number of bytes read, 0 at the end, negative on error.
  virtual int ReadFile(void* buffer, size_t bufferSize) = 0;
  virtual int64 Tell() = 0;
  virtual bool Eof() = 0;
};

#endif  // CEF_INCLUDE_CEF_ZIP_READER_H_
