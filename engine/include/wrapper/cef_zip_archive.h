// CefZipArchive: a zip archive loaded into memory, its entries looked up by name. Names are
// stored lower-cased (ASCII) and lookups lower-case the name, so lookups ignore case.
#ifndef CEF_INCLUDE_WRAPPER_CEF_ZIP_ARCHIVE_H_
#define CEF_INCLUDE_WRAPPER_CEF_ZIP_ARCHIVE_H_

#include <map>

#include "include/base/cef_lock.h"
#include "include/cef_base.h"
#include "include/cef_stream.h"

class CefZipArchive : public virtual CefBase {
 public:
  class File : public virtual CefBase {
   public:
    virtual const unsigned char* GetData() const = 0;
    virtual size_t GetDataSize() const = 0;
    // A new reader over the entry's bytes.
    virtual CefRefPtr<CefStreamReader> GetStreamReader() const = 0;
  };
  typedef std::map<CefString, CefRefPtr<File>> FileMap;

  CefZipArchive();
  CefZipArchive(const CefZipArchive&) = delete;
  CefZipArchive& operator=(const CefZipArchive&) = delete;

  // Loads the archive's files (folders and empty files are skipped) and returns the number
  // loaded. Stops at an entry that cannot be opened (an encrypted entry with an empty or wrong
  // password); an entry that fails its CRC check is left out. An existing name is replaced
  // when |overwriteExisting|, else kept.
  size_t Load(CefRefPtr<CefStreamReader> stream, const CefString& password,
              bool overwriteExisting);
  void Clear();
  size_t GetFileCount() const;
  bool HasFile(const CefString& fileName) const;
  // Null when there is no such file.
  CefRefPtr<File> GetFile(const CefString& fileName) const;
  bool RemoveFile(const CefString& fileName);
  size_t GetFiles(FileMap& map) const;

 protected:
  virtual ~CefZipArchive();

 private:
  FileMap contents_;
  mutable base::Lock lock_;

  IMPLEMENT_REFCOUNTING(CefZipArchive);
};

#endif  // CEF_INCLUDE_WRAPPER_CEF_ZIP_ARCHIVE_H_
