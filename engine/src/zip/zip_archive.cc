// CefZipArchive: zip entries loaded into memory, names lower-cased.
#include "include/wrapper/cef_zip_archive.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "include/cef_zip_reader.h"

namespace {

// Makes the key under which entries are stored and looked up, so "A.TXT" finds "a.txt". Bytes
// outside A-Z, such as those of UTF-8 sequences, stay as they are.
std::string ToLowerASCII(std::string s) {
  for (char& c : s) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return s;
}

// The bytes do not change after construction, so the pointer from GetData holds for as long as the
// file is referenced.
class ZipFile : public CefZipArchive::File {
 public:
  explicit ZipFile(std::vector<unsigned char> data) : data_(std::move(data)) {}
  const unsigned char* GetData() const override { return data_.data(); }
  size_t GetDataSize() const override { return data_.size(); }
  CefRefPtr<CefStreamReader> GetStreamReader() const override;

 private:
  std::vector<unsigned char> data_;
  IMPLEMENT_REFCOUNTING(ZipFile);
};

// Reads a ZipFile's bytes in place, keeping the file alive.
class ZipFileReadHandler : public CefReadHandler {
 public:
  explicit ZipFileReadHandler(CefRefPtr<const ZipFile> file) : file_(file) {}
  size_t Read(void* ptr, size_t size, size_t n) override {
    if (!ptr || size == 0 || n == 0) return 0;
    const size_t total = file_->GetDataSize();
    // Counts whole items: with 10 bytes left, size 4 and n 5, it reads 2 items and leaves 2 bytes.
    // The subtraction cannot wrap because Seek and Read keep |offset_| within the total.
    const size_t items = std::min(n, (total - offset_) / size);
    if (items == 0) return 0;
    memcpy(ptr, file_->GetData() + offset_, items * size);
    offset_ += items * size;
    return items;
  }
  int Seek(int64 offset, int whence) override {
    const int64 total = static_cast<int64>(file_->GetDataSize());
    int64 base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? static_cast<int64>(offset_)
                 : whence == SEEK_END ? total : -1;
    if (base < 0) return -1;
    const int64 pos = base + offset;
    // The position just past the last byte is allowed; a refused seek leaves |offset_| unchanged.
    if (pos < 0 || pos > total) return -1;
    offset_ = static_cast<size_t>(pos);
    return 0;
  }
  int64 Tell() override { return static_cast<int64>(offset_); }
  int Eof() override { return offset_ >= file_->GetDataSize() ? 1 : 0; }
  bool MayBlock() override { return false; }

 private:
  CefRefPtr<const ZipFile> file_;
  size_t offset_ = 0;
  IMPLEMENT_REFCOUNTING(ZipFileReadHandler);
};

// Reads the open entry to its end (so that its CRC is checked when it is closed), growing
// |data| with the bytes that arrive: the declared size is only a claim. False for a read error,
// an entry shorter or longer than |declared|, or a failed CRC.
bool ReadEntry(CefRefPtr<CefZipReader> reader, uint64_t declared, std::vector<unsigned char>& data) {
  unsigned char portion[64 * 1024];
  bool ok = true;
  for (;;) {
    const int n = reader->ReadFile(portion, sizeof(portion));
    // Tested before the insert, so |data| does not outgrow |declared|. The max keeps a negative
    // |n| from becoming a huge size in the cast.
    if (n < 0 || data.size() + static_cast<size_t>(std::max(n, 0)) > declared) {
      ok = false;
      break;
    }
    if (n == 0) break;
    data.insert(data.end(), portion, portion + n);
  }
  if (!reader->CloseFile()) ok = false;
  return ok && data.size() == declared;
}

CefRefPtr<CefStreamReader> ZipFile::GetStreamReader() const {
  return CefStreamReader::CreateForHandler(new ZipFileReadHandler(this));
}

}  // namespace

CefZipArchive::CefZipArchive() {}
CefZipArchive::~CefZipArchive() {}

// Returns how many entries were stored by this call. The lock is held for the whole loop, so other
// methods wait until loading ends.
size_t CefZipArchive::Load(CefRefPtr<CefStreamReader> stream, const CefString& password,
                           bool overwriteExisting) {
  if (!stream) return 0;
  CefRefPtr<CefZipReader> reader = CefZipReader::Create(stream);
  if (!reader) return 0;
  if (!reader->MoveToFirstFile()) return 0;

  base::AutoLock lock(lock_);
  size_t count = 0;
  do {
    const int64 size = reader->GetFileSize();
    // In a do-while, continue jumps to the condition, so skipping an entry still moves to the next
    // one.
    if (size <= 0) continue;  // folders and empty files
    const std::string name = ToLowerASCII(reader->GetFileName().ToString());
    if (!name.empty() && name.back() == '/') continue;
    // Names that differ in case share a key: after "A.txt", an entry "a.TXT" is skipped or, with
    // |overwriteExisting|, replaces it.
    auto existing = contents_.find(name);
    if (existing != contents_.end() && !overwriteExisting) continue;
    // An entry that cannot be opened, for instance for lack of a password, ends the load; entries
    // stored before it stay.
    if (!reader->OpenFile(password)) break;

    std::vector<unsigned char> data;
    if (!ReadEntry(reader, static_cast<uint64_t>(size), data)) continue;

    // The old file goes once its replacement has been read completely, so a damaged entry does not
    // cost the existing one. It must go first, as insert does not replace a key.
    if (existing != contents_.end()) contents_.erase(existing);
    contents_.insert(std::make_pair(CefString(name), new ZipFile(std::move(data))));
    ++count;
  } while (reader->MoveToNextFile());
  return count;
}

void CefZipArchive::Clear() {
  base::AutoLock lock(lock_);
  contents_.clear();
}

size_t CefZipArchive::GetFileCount() const {
  base::AutoLock lock(lock_);
  return contents_.size();
}

bool CefZipArchive::HasFile(const CefString& fileName) const {
  base::AutoLock lock(lock_);
  return contents_.count(ToLowerASCII(fileName.ToString())) != 0;
}

// The returned reference keeps the file usable after RemoveFile or Clear.
CefRefPtr<CefZipArchive::File> CefZipArchive::GetFile(const CefString& fileName) const {
  base::AutoLock lock(lock_);
  auto it = contents_.find(ToLowerASCII(fileName.ToString()));
  return it == contents_.end() ? nullptr : it->second;
}

bool CefZipArchive::RemoveFile(const CefString& fileName) {
  base::AutoLock lock(lock_);
  auto it = contents_.find(ToLowerASCII(fileName.ToString()));
  if (it == contents_.end()) return false;
  contents_.erase(it);
  return true;
}

size_t CefZipArchive::GetFiles(FileMap& map) const {
  base::AutoLock lock(lock_);
  // Replaces what |map| held. The copy shares the file objects but does not follow later changes
  // to the archive.
  map = contents_;
  return contents_.size();
}
