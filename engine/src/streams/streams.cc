// Engine streams over files (stdio, close-on-exec), memory and handlers.
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <vector>

#include "include/cef_stream.h"

namespace {

// Owns the FILE it is given and closes it when the last reference goes. The mutex covers one call
// at a time, so two threads that each seek and then read can still interleave.
class FileReader : public CefStreamReader {
 public:
  explicit FileReader(FILE* file) : file_(file) {}
  ~FileReader() override { fclose(file_); }

  size_t Read(void* ptr, size_t size, size_t n) override {
    std::lock_guard<std::mutex> lock(mu_);
    return fread(ptr, size, n, file_);
  }
  int Seek(int64 offset, int whence) override {
    std::lock_guard<std::mutex> lock(mu_);
    return fseeko(file_, static_cast<off_t>(offset), whence);
  }
  int64 Tell() override {
    std::lock_guard<std::mutex> lock(mu_);
    return static_cast<int64>(ftello(file_));
  }
  int Eof() override {
    std::lock_guard<std::mutex> lock(mu_);
    return feof(file_);
  }
  bool MayBlock() override { return true; }

 private:
  std::mutex mu_;
  FILE* file_;
  IMPLEMENT_REFCOUNTING(FileReader);
};

// Reads from its own copy of the bytes, so the caller may free the buffer once the constructor
// returns. offset_ stays between 0 and the size of the data.
class BytesReader : public CefStreamReader {
 public:
  // Null data gives an empty stream, whatever size says.
  BytesReader(const void* data, size_t size)
      : data_(static_cast<const unsigned char*>(data),
              static_cast<const unsigned char*>(data) + (data ? size : 0)) {}

  size_t Read(void* ptr, size_t size, size_t n) override {
    std::lock_guard<std::mutex> lock(mu_);
    if (size == 0 || n == 0 || !ptr) return 0;
    // Cannot wrap below zero, because Seek refuses positions past the end.
    const size_t left = data_.size() - offset_;
    // Dividing what is left avoids the overflow that size * n could have. With 10 bytes, size 4
    // and n 5, two items are copied and the offset becomes 8; the next call copies the last 2
    // bytes, moves to 10 and returns 0.
    size_t items = std::min(n, left / size);
    if (items == 0 && left > 0 && left < size) {
      // A partial item at the end is consumed, as fread does, but not counted.
      memcpy(ptr, data_.data() + offset_, left);
      offset_ = data_.size();
      return 0;
    }
    // An empty stream has no buffer at all: memcpy must not see its null pointer.
    if (items == 0) return 0;
    memcpy(ptr, data_.data() + offset_, items * size);
    offset_ += items * size;
    return items;
  }
  int Seek(int64 offset, int whence) override {
    std::lock_guard<std::mutex> lock(mu_);
    int64 base;
    switch (whence) {
      case SEEK_SET:
        base = 0;
        break;
      case SEEK_CUR:
        base = static_cast<int64>(offset_);
        break;
      case SEEK_END:
        base = static_cast<int64>(data_.size());
        break;
      default:
        return -1;
    }
    const int64 pos = base + offset;
    // The end itself is a valid position. A refused seek leaves the offset where it was.
    if (pos < 0 || pos > static_cast<int64>(data_.size())) return -1;
    offset_ = static_cast<size_t>(pos);
    return 0;
  }
  int64 Tell() override {
    std::lock_guard<std::mutex> lock(mu_);
    return static_cast<int64>(offset_);
  }
  int Eof() override {
    std::lock_guard<std::mutex> lock(mu_);
    // True as soon as the last byte is consumed, and from the start for an empty stream.
    // FileReader differs: feof turns true only after a read has run into the end.
    return offset_ >= data_.size() ? 1 : 0;
  }
  bool MayBlock() override { return false; }

 private:
  std::mutex mu_;
  std::vector<unsigned char> data_;
  size_t offset_ = 0;
  IMPLEMENT_REFCOUNTING(BytesReader);
};

// Passes each call straight to the handler and keeps it alive meanwhile. No lock is taken here, so
// a handler used from several threads has to do its own locking.
class HandlerReader : public CefStreamReader {
 public:
  explicit HandlerReader(CefRefPtr<CefReadHandler> handler) : handler_(handler) {}
  size_t Read(void* ptr, size_t size, size_t n) override { return handler_->Read(ptr, size, n); }
  int Seek(int64 offset, int whence) override { return handler_->Seek(offset, whence); }
  int64 Tell() override { return handler_->Tell(); }
  int Eof() override { return handler_->Eof(); }
  bool MayBlock() override { return handler_->MayBlock(); }

 private:
  CefRefPtr<CefReadHandler> handler_;
  IMPLEMENT_REFCOUNTING(HandlerReader);
};

// Owns the FILE like FileReader. Written bytes may sit in stdio's buffer until Flush, a seek or
// the closing in the destructor, so another reader of the file may not see them before that.
class FileWriter : public CefStreamWriter {
 public:
  explicit FileWriter(FILE* file) : file_(file) {}
  ~FileWriter() override { fclose(file_); }

  size_t Write(const void* ptr, size_t size, size_t n) override {
    std::lock_guard<std::mutex> lock(mu_);
    // Nothing to write counts as zero items, and fwrite never sees a null pointer.
    if (!ptr || size == 0 || n == 0) return 0;
    return fwrite(ptr, size, n, file_);
  }
  int Seek(int64 offset, int whence) override {
    std::lock_guard<std::mutex> lock(mu_);
    return fseeko(file_, static_cast<off_t>(offset), whence);
  }
  int64 Tell() override {
    std::lock_guard<std::mutex> lock(mu_);
    return static_cast<int64>(ftello(file_));
  }
  // Zero on success, EOF on failure, as fflush reports it. This hands the bytes to the system; it
  // does not force them to the disk.
  int Flush() override {
    std::lock_guard<std::mutex> lock(mu_);
    return fflush(file_);
  }
  bool MayBlock() override { return true; }

 private:
  std::mutex mu_;
  FILE* file_;
  IMPLEMENT_REFCOUNTING(FileWriter);
};

// The writing counterpart of HandlerReader: plain forwarding, with neither a lock nor a buffer of
// its own.
class HandlerWriter : public CefStreamWriter {
 public:
  explicit HandlerWriter(CefRefPtr<CefWriteHandler> handler) : handler_(handler) {}
  size_t Write(const void* ptr, size_t size, size_t n) override {
    return handler_->Write(ptr, size, n);
  }
  int Seek(int64 offset, int whence) override { return handler_->Seek(offset, whence); }
  int64 Tell() override { return handler_->Tell(); }
  int Flush() override { return handler_->Flush(); }
  bool MayBlock() override { return handler_->MayBlock(); }

 private:
  CefRefPtr<CefWriteHandler> handler_;
  IMPLEMENT_REFCOUNTING(HandlerWriter);
};

}  // namespace

CefRefPtr<CefStreamReader> CefStreamReader::CreateForFile(const CefString& fileName) {
  const std::string path = fileName.ToString();
  FILE* file = fopen(path.c_str(), "rbe");  // 'e': O_CLOEXEC
  if (!file) return nullptr;                // errno as the failed open set it
  struct stat st;
  // On Linux fopen can open a directory for reading and only the reads fail, so directories are
  // turned away here.
  if (fstat(fileno(file), &st) == 0 && S_ISDIR(st.st_mode)) {
    fclose(file);
    // Set after fclose, which may change errno itself.
    errno = EISDIR;
    return nullptr;
  }
  return new FileReader(file);
}

CefRefPtr<CefStreamReader> CefStreamReader::CreateForData(void* data, size_t size) {
  return new BytesReader(data, size);
}

CefRefPtr<CefStreamReader> CefStreamReader::CreateForHandler(CefRefPtr<CefReadHandler> handler) {
  if (!handler) return nullptr;
  return new HandlerReader(handler);
}

CefRefPtr<CefStreamWriter> CefStreamWriter::CreateForFile(const CefString& fileName) {
  const std::string path = fileName.ToString();
  // "w" creates the file or empties an existing one at once, before anything is written.
  FILE* file = fopen(path.c_str(), "wbe");
  if (!file) return nullptr;  // errno as the failed open set it
  return new FileWriter(file);
}

CefRefPtr<CefStreamWriter> CefStreamWriter::CreateForHandler(CefRefPtr<CefWriteHandler> handler) {
  if (!handler) return nullptr;
  return new HandlerWriter(handler);
}
