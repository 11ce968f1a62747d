// Writes zip archives for tests, with the recorded size or CRC of an entry falsified on demand.

#ifndef TESTS_SUPPORT_STARTPAD_ZIPWRITER_H_
#define TESTS_SUPPORT_STARTPAD_ZIPWRITER_H_

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include <minizip/zip.h>
#include <zlib.h>

namespace test {

struct ZipEntry {
  std::string name;
  std::string data;
  // Stored as recorded in the archive; by default the real ones.
  int64_t recordedSize = -1;
  int64_t recordedCrc = -1;
};

// Writes |entries| in order: deflated when the recorded values are the real ones, stored raw
// with the given values otherwise.
inline void WriteZip(const std::string& path, const std::vector<ZipEntry>& entries) {
  zipFile zip = zipOpen64(path.c_str(), APPEND_STATUS_CREATE);
  if (zip == nullptr)
    throw std::runtime_error("cannot create " + path);
  for (const ZipEntry& entry : entries) {
    const bool raw = entry.recordedSize >= 0 || entry.recordedCrc >= 0;
    zip_fileinfo info = {};
    zipOpenNewFileInZip2_64(zip, entry.name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr,
                            raw ? 0 : Z_DEFLATED, Z_DEFAULT_COMPRESSION, raw ? 1 : 0, 0);
    zipWriteInFileInZip(zip, entry.data.data(), unsigned(entry.data.size()));
    if (raw) {
      const uLong realCrc =
          crc32(0, reinterpret_cast<const Bytef*>(entry.data.data()), uInt(entry.data.size()));
      zipCloseFileInZipRaw64(
          zip, entry.recordedSize >= 0 ? ZPOS64_T(entry.recordedSize) : entry.data.size(),
          entry.recordedCrc >= 0 ? uLong(entry.recordedCrc) : realCrc);
    } else {
      zipCloseFileInZip(zip);
    }
  }
  zipClose(zip, nullptr);
}

}  // namespace test

#endif  // TESTS_SUPPORT_STARTPAD_ZIPWRITER_H_
