/*
 * Produces repeatable test data and packs it into LZMA-Alone files, calling the LZMA encoder
 * directly so that the recorded size and the end marker can be chosen independently.
 */
#include "ArchiveFixtures.h"

#include <cstdint>
#include <cstdlib>
#include <stdexcept>
#include <vector>

#include <lzma/LzmaEnc.h>

#include "startpad/unpack/LzmaFile.h"

namespace test {

std::string MixedBytes(size_t size) {
  std::string bytes(size, '\0');
  // A fixed seed gives the same bytes in each run, so a failure can be repeated.
  uint32_t state = 12345;
  for (size_t i = 0; i < size; i++) {
    // The unsigned state wraps modulo 2^32. Its top four bits are zero for about one value in
    // sixteen, and then a pseudo-random byte replaces the letter of the 19-character phrase.
    state = state * 1103515245 + 12345;
    // Runs of words with a random byte now and then.
    bytes[i] = (state >> 28) == 0 ? char(state >> 16) : "tessarion launcher "[i % 19];
  }
  return bytes;
}

std::string LzmaAlone(const std::string& data, bool recordSize, bool endMarker) {
  CLzmaEncProps props;
  LzmaEncProps_Init(&props);
  props.dictSize = 1 << 20;
  // The extra half and the 1024 bytes leave room for data that grows when packed, and for empty
  // input.
  std::vector<Byte> packed(data.size() + data.size() / 2 + 1024);
  SizeT packedSize = packed.size();
  Byte header[LZMA_PROPS_SIZE];
  SizeT headerSize = LZMA_PROPS_SIZE;
  if (LzmaEncode(packed.data(), &packedSize, reinterpret_cast<const Byte*>(data.data()),
                 data.size(), &props, header, &headerSize, endMarker, nullptr, &g_Alloc,
                 &g_Alloc) != SZ_OK) {
    throw std::runtime_error("LZMA encoding failed");
  }
  std::string file(reinterpret_cast<const char*>(header), headerSize);
  uint64_t size = recordSize ? data.size() : ~uint64_t(0);
  // Lowest byte first: a size of 300 becomes 2c 01 followed by six zero bytes.
  for (int i = 0; i < 8; i++)
    file.push_back(char(size >> (8 * i)));
  file.append(reinterpret_cast<const char*>(packed.data()), packedSize);
  return file;
}

}  // namespace test
