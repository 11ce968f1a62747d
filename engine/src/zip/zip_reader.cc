// CefZipReader over minizip, reading through a CefStreamReader.
#include <minizip/unzip.h>
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <ctime>
#include <mutex>
#include <string>
#include <vector>

#include "include/cef_zip_reader.h"
#include "src/zip/zip_crypto.h"

namespace {

// Entries are read and inflated in portions of this size.
constexpr size_t kPortionSize = 64 * 1024;

// |opaque| is the CefStreamReader set in Initialize. Returning it makes it the |stream| that the
// other callbacks cast back.
voidpf ZCALLBACK StreamOpen(voidpf opaque, const void* /*filename*/, int /*mode*/) {
  return opaque;
}

// With an item size of 1, the count returned by Read is a number of bytes, as minizip expects.
uLong ZCALLBACK StreamRead(voidpf /*opaque*/, voidpf stream, void* buf, uLong size) {
  return static_cast<uLong>(static_cast<CefStreamReader*>(stream)->Read(buf, 1, size));
}

uLong ZCALLBACK StreamWrite(voidpf, voidpf, const void*, uLong) { return 0; }

ZPOS64_T ZCALLBACK StreamTell(voidpf /*opaque*/, voidpf stream) {
  return static_cast<ZPOS64_T>(static_cast<CefStreamReader*>(stream)->Tell());
}

// Translates minizip's origins to the stdio ones that the stream takes; an unknown origin fails.
long ZCALLBACK StreamSeek(voidpf /*opaque*/, voidpf stream, ZPOS64_T offset, int origin) {
  int whence;
  switch (origin) {
    case ZLIB_FILEFUNC_SEEK_CUR:
      whence = SEEK_CUR;
      break;
    case ZLIB_FILEFUNC_SEEK_END:
      whence = SEEK_END;
      break;
    case ZLIB_FILEFUNC_SEEK_SET:
      whence = SEEK_SET;
      break;
    default:
      return -1;
  }
  return static_cast<CefStreamReader*>(stream)->Seek(static_cast<int64>(offset), whence);
}

// Nothing to close: the stream belongs to the reader object, which holds the reference.
int ZCALLBACK StreamClose(voidpf, voidpf) { return 0; }
int ZCALLBACK StreamError(voidpf, voidpf) { return 0; }

// Walks the entries of an archive and reads the current one. Plain entries are read through
// minizip, encrypted ones from |decoded_|, and |decoded_open_| tells which. The overriding methods
// take |mu_|; the private helpers expect it to be held and must not lock it again, as it is not
// recursive.
class CefZipReaderImpl : public CefZipReader {
 public:
  explicit CefZipReaderImpl(CefRefPtr<CefStreamReader> stream) : stream_(stream) {}
  ~CefZipReaderImpl() override {
    if (reader_) {
      if (file_open_) unzCloseCurrentFile(reader_);
      unzClose(reader_);
    }
  }

  // Must succeed before the object is used; Create sees to that. minizip gets a bare pointer to
  // the stream, so |stream_| has to outlive |reader_|. The name "stream" just reaches StreamOpen,
  // which ignores it.
  bool Initialize() {
    zlib_filefunc64_def funcs;
    funcs.zopen64_file = StreamOpen;
    funcs.zread_file = StreamRead;
    funcs.zwrite_file = StreamWrite;
    funcs.ztell64_file = StreamTell;
    funcs.zseek64_file = StreamSeek;
    funcs.zclose_file = StreamClose;
    funcs.zerror_file = StreamError;
    funcs.opaque = stream_.get();
    reader_ = unzOpen2_64("stream", &funcs);
    return reader_ != nullptr;
  }

  bool MoveToFirstFile() override {
    std::lock_guard<std::mutex> lock(mu_);
    if (!reader_) return false;
    CloseOpenFile();
    // The cached info describes the entry being left, so it has to be loaded anew after the move.
    has_info_ = false;
    return unzGoToFirstFile(reader_) == UNZ_OK;
  }

  bool MoveToNextFile() override {
    std::lock_guard<std::mutex> lock(mu_);
    if (!reader_) return false;
    CloseOpenFile();
    has_info_ = false;
    return unzGoToNextFile(reader_) == UNZ_OK;
  }

  bool MoveToFile(const CefString& fileName, bool caseSensitive) override {
    std::lock_guard<std::mutex> lock(mu_);
    if (!reader_) return false;
    CloseOpenFile();
    has_info_ = false;
    const std::string name = fileName.ToString();
    // For minizip, 1 compares with case and 2 without; 0 would leave the choice to the platform.
    return unzLocateFile(reader_, name.c_str(), caseSensitive ? 1 : 2) == UNZ_OK;
  }

  bool Close() override {
    std::lock_guard<std::mutex> lock(mu_);
    if (!reader_) return false;
    CloseOpenFile();
    const int result = unzClose(reader_);
    // A null |reader_| makes later calls fail at their first check and keeps the destructor from
    // closing twice.
    reader_ = nullptr;
    has_info_ = false;
    return result == UNZ_OK;
  }

  CefString GetFileName() override {
    std::lock_guard<std::mutex> lock(mu_);
    if (!LoadInfo()) return CefString();
    return CefString(name_);
  }

  // The size the archive declares for the unpacked entry, not a measured one; -1 when there is no
  // entry info.
  int64 GetFileSize() override {
    std::lock_guard<std::mutex> lock(mu_);
    if (!LoadInfo()) return -1;
    return static_cast<int64>(info_.uncompressed_size);
  }

  CefTime GetFileLastModified() override {
    std::lock_guard<std::mutex> lock(mu_);
    CefTime t;
    if (!LoadInfo()) return t;
    const tm_unz& d = info_.tmu_date;
    t.year = static_cast<int>(d.tm_year);
    // minizip counts months from 0 and CefTime from 1, while the year is already the full one.
    t.month = static_cast<int>(d.tm_mon) + 1;
    t.day_of_month = static_cast<int>(d.tm_mday);
    t.hour = static_cast<int>(d.tm_hour);
    t.minute = static_cast<int>(d.tm_min);
    t.second = static_cast<int>(d.tm_sec);
    t.millisecond = 0;
    struct tm tmp = {};
    // struct tm counts years from 1900 and months from 0: March 2024 becomes 124 and 2. The date
    // is converted both ways in UTC, so the local time zone cannot shift the weekday.
    tmp.tm_year = t.year - 1900;
    tmp.tm_mon = t.month - 1;
    tmp.tm_mday = t.day_of_month;
    tmp.tm_hour = 12;
    time_t noon = timegm(&tmp);
    struct tm out;
    if (gmtime_r(&noon, &out)) t.day_of_week = out.tm_wday;
    return t;
  }

  bool OpenFile(const CefString& password) override {
    std::lock_guard<std::mutex> lock(mu_);
    if (!reader_) return false;
    CloseOpenFile();
    if (!LoadInfo()) return false;
    // Bit 0 of the entry's flags marks it as encrypted.
    const bool encrypted = (info_.flag & 1) != 0;
    if (!encrypted) {
      // No password is passed: minizip would apply one even to a plain entry.
      file_open_ = unzOpenCurrentFile(reader_) == UNZ_OK;
      return file_open_;
    }
    if (password.empty()) return false;
    file_open_ = OpenEncrypted(password.ToString());
    return file_open_;
  }

  // Returns whether the entry closed without error, which includes the CRC check once its data has
  // been read to the end.
  bool CloseFile() override {
    std::lock_guard<std::mutex> lock(mu_);
    if (!reader_ || !file_open_) return false;
    file_open_ = false;
    if (decoded_open_) {
      decoded_open_ = false;
      bool ok = true;
      // An entry left before its end is not checked and closes with true, as minizip does for
      // plain entries.
      if (decoded_pos_ >= decoded_.size()) {
        const uLong crc = crc32(0L, decoded_.data(), static_cast<uInt>(decoded_.size()));
        ok = crc == info_.crc && decoded_.size() == info_.uncompressed_size;
      }
      decoded_.clear();
      decoded_pos_ = 0;
      return ok;
    }
    return unzCloseCurrentFile(reader_) == UNZ_OK;
  }

  // Returns the number of bytes read, 0 at the end of the entry and a negative value on failure.
  int ReadFile(void* buffer, size_t bufferSize) override {
    std::lock_guard<std::mutex> lock(mu_);
    if (!reader_ || !file_open_ || !buffer) return -1;
    // The count is returned as an int, so one call must not read more than an int can hold.
    if (bufferSize > 0x7FFFFFFF) bufferSize = 0x7FFFFFFF;
    if (decoded_open_) {
      // With 100 decoded bytes and 90 read, a 64-byte buffer gets 10, and the next call returns 0.
      const size_t n = std::min(bufferSize, decoded_.size() - decoded_pos_);
      if (n > 0) memcpy(buffer, decoded_.data() + decoded_pos_, n);
      decoded_pos_ += n;
      return static_cast<int>(n);
    }
    return unzReadCurrentFile(reader_, buffer, static_cast<unsigned>(bufferSize));
  }

  int64 Tell() override {
    std::lock_guard<std::mutex> lock(mu_);
    if (!reader_ || !file_open_) return -1;
    if (decoded_open_) return static_cast<int64>(decoded_pos_);
    return static_cast<int64>(unztell64(reader_));
  }

  bool Eof() override {
    std::lock_guard<std::mutex> lock(mu_);
    // Reports the end when no entry is open, so a loop that waits for Eof stops.
    if (!reader_ || !file_open_) return true;
    if (decoded_open_) return decoded_pos_ >= decoded_.size();
    return unzeof(reader_) == 1;
  }

 private:
  void CloseOpenFile() {
    if (file_open_) {
      // A decoded entry was already closed in minizip by OpenEncrypted; what remains of it is the
      // memory.
      if (!decoded_open_) unzCloseCurrentFile(reader_);
      file_open_ = false;
      decoded_open_ = false;
      decoded_.clear();
      decoded_pos_ = 0;
    }
  }

  // Reads the entry raw, decrypts it (traditional PKWARE encryption) and inflates it into
  // decoded_. False for a wrong password (the header's check byte) or undecodable data.
  bool OpenEncrypted(const std::string& password) {
    int method = 0, level = 0;
    // The final 1 asks for raw data: minizip hands out the stored bytes without inflating them and
    // reports the method for use below.
    if (unzOpenCurrentFile2(reader_, &method, &level, 1) != UNZ_OK) return false;
    // The sizes in the entry's header are only claims: buffers grow with the bytes that
    // really arrive, so a small archive cannot make us reserve gigabytes.
    std::vector<unsigned char> raw;
    bool longer_than_declared = false;
    unsigned char portion[kPortionSize];
    for (;;) {
      const int n = unzReadCurrentFile(reader_, portion, sizeof(portion));
      if (n <= 0) break;
      if (raw.size() + static_cast<size_t>(n) > info_.compressed_size) {
        longer_than_declared = true;
        break;
      }
      raw.insert(raw.end(), portion, portion + n);
    }
    unzCloseCurrentFile(reader_);
    if (longer_than_declared || raw.size() != info_.compressed_size ||
        raw.size() < cefengine::kZipCryptoHeaderSize)
      return false;

    cefengine::ZipCryptoKeys keys(password);
    // The header is decrypted along with the data, because the keys must pass through its 12 bytes
    // before they fit the first data byte.
    keys.Decrypt(raw.data(), raw.size());
    const unsigned char check = raw[cefengine::kZipCryptoHeaderSize - 1];
    // With flag bit 3 the CRC was not known when the header was written, so the check byte comes
    // from the time instead: a |dosDate| of 0x58A36C21 gives 0x6C. Otherwise it is the top byte of
    // the CRC: 0xCBF43926 gives 0xCB.
    const unsigned char expected =
        (info_.flag & 8) ? static_cast<unsigned char>((info_.dosDate >> 8) & 0xFF)
                         : static_cast<unsigned char>((info_.crc >> 24) & 0xFF);
    // A single byte lets about one wrong password in 256 pass; such data is left to fail in
    // Inflate or at the CRC check.
    if (check != expected) return false;

    const unsigned char* data = raw.data() + cefengine::kZipCryptoHeaderSize;
    const size_t data_size = raw.size() - cefengine::kZipCryptoHeaderSize;
    std::vector<unsigned char> out;
    if (method == 0) {
      out.assign(data, data + data_size);
    } else if (method == Z_DEFLATED) {
      if (!Inflate(data, data_size, out)) return false;
    } else {
      return false;
    }
    decoded_ = std::move(out);
    decoded_pos_ = 0;
    // Set last, so that the failures above leave no decoded entry behind.
    decoded_open_ = true;
    return true;
  }

  // Inflates raw deflate data into |out|, growing it as the data inflates; false for broken
  // data or data that inflates past the entry's declared size.
  bool Inflate(const unsigned char* data, size_t data_size, std::vector<unsigned char>& out) {
    z_stream zs = {};
    // Negative window bits select raw deflate data, without the zlib header and trailer that zip
    // entries lack.
    if (inflateInit2(&zs, -MAX_WBITS) != Z_OK) return false;
    zs.next_in = const_cast<Bytef*>(data);
    zs.avail_in = static_cast<uInt>(data_size);
    unsigned char portion[kPortionSize];
    int result = Z_OK;
    // Runs while inflate makes progress. When the input ends early, inflate reports Z_BUF_ERROR,
    // which ends the loop as well.
    while (result == Z_OK) {
      zs.next_out = portion;
      zs.avail_out = sizeof(portion);
      result = inflate(&zs, Z_NO_FLUSH);
      const size_t produced = sizeof(portion) - zs.avail_out;
      // For a declared size of 100000, the passes may add 65536 and then 34464 bytes; one byte
      // more is an error.
      if (out.size() + produced > info_.uncompressed_size) {
        result = Z_DATA_ERROR;
        break;
      }
      out.insert(out.end(), portion, portion + produced);
    }
    inflateEnd(&zs);
    // Data that fills the declared size exactly but lacks its end marker was always taken; the
    // CRC check at CloseFile still decides.
    return result == Z_STREAM_END ||
           (result == Z_BUF_ERROR && out.size() == info_.uncompressed_size);
  }

  // Loads the current entry's info on first use and keeps it until the reader moves or closes.
  bool LoadInfo() {
    if (!reader_) return false;
    if (has_info_) return true;
    char name[4096];
    if (unzGetCurrentFileInfo64(reader_, &info_, name, sizeof(name), nullptr, 0, nullptr, 0) !=
        UNZ_OK)
      return false;
    // minizip adds no terminator when the name fills the buffer, so longer names are cut to 4095
    // bytes here.
    name[sizeof(name) - 1] = '\0';
    name_ = name;
    has_info_ = true;
    return true;
  }

  std::mutex mu_;
  CefRefPtr<CefStreamReader> stream_;
  unzFile reader_ = nullptr;
  bool file_open_ = false;
  bool decoded_open_ = false;  // an encrypted entry, decoded into memory
  std::vector<unsigned char> decoded_;
  size_t decoded_pos_ = 0;
  bool has_info_ = false;
  unz_file_info64 info_ = {};
  std::string name_;
  IMPLEMENT_REFCOUNTING(CefZipReaderImpl);
};

}  // namespace

// Null for a null stream or one that minizip cannot open as a zip archive. The new reader stands
// before the first use of an entry; Load, for one, calls MoveToFirstFile first.
CefRefPtr<CefZipReader> CefZipReader::Create(CefRefPtr<CefStreamReader> stream) {
  if (!stream) return nullptr;
  CefRefPtr<CefZipReaderImpl> reader = new CefZipReaderImpl(stream);
  if (!reader->Initialize()) return nullptr;
  return reader.get();
}
