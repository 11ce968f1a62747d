// Builders of ".lzma" files and zip archives with exactly the flaws a test wants.

#ifndef TESTS_STARTPAD_UNPACK_ARCHIVEFIXTURES_H_
#define TESTS_STARTPAD_UNPACK_ARCHIVEFIXTURES_H_

#include <cstdint>
#include <string>
#include <vector>

namespace test {

// Data that compresses neither to nothing nor not at all, |size| bytes.
std::string MixedBytes(size_t size);

// The LZMA-Alone layout: properties, dictionary size, decoded size (all bits set when
// |recordSize| is false), compressed data, with or without the end marker.
std::string LzmaAlone(const std::string& data, bool recordSize, bool endMarker);

struct ZipEntry {
  std::string name;
  std::string data;
  // Stored as recorded in the archive; by default the real ones.
  int64_t recordedSize = -1;
  int64_t recordedCrc = -1;
};

// Writes a zip archive with |entries| in order: deflated when the recorded values are the real
// ones, stored raw with the given values otherwise.
void WriteZip(const std::string& path, const std::vector<ZipEntry>& entries);

}  // namespace test

#endif  // TESTS_STARTPAD_UNPACK_ARCHIVEFIXTURES_H_
