// Builders of ".lzma" files with exactly the flaws a test wants.

#ifndef TESTS_STARTPAD_UNPACK_ARCHIVEFIXTURES_H_
#define TESTS_STARTPAD_UNPACK_ARCHIVEFIXTURES_H_

#include <string>

namespace test {

// Data that compresses neither to nothing nor not at all, |size| bytes.
std::string MixedBytes(size_t size);

// The LZMA-Alone layout: properties, dictionary size, decoded size (all bits set when
// |recordSize| is false), compressed data, with or without the end marker.
std::string LzmaAlone(const std::string& data, bool recordSize, bool endMarker);

}  // namespace test

#endif  // TESTS_STARTPAD_UNPACK_ARCHIVEFIXTURES_H_
