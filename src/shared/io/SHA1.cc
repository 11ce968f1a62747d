/*
 * Cuts input of any length into 64-byte blocks for the function that sha1_transform::Best picks,
 * and keeps the incomplete rest in the buffer until more input or the padding completes it. The
 * text, memory and stream updates can be mixed on one object, since all continue from the same
 * buffer, digest and block count. Taking the digest resets the object for a new message.
 */
#include "shared/io/SHA1.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <memory>

#include "shared/io/SHA1Transform.h"

namespace {

constexpr size_t kBlockSize = 64;
// The last 8 bytes of the final block hold the message length, so padding may reach up to byte 56.
constexpr size_t kLengthOffset = kBlockSize - 8;
// Large enough that reads and the transform loop amortise their call overhead, small enough
// to stay in the processor's second-level cache.
constexpr size_t kStreamChunk = 256 * 1024;
constexpr uint32_t kInitialDigest[5] = {0x67452301, 0xefcdab89, 0x98badcfe, 0x10325476,
                                        0xc3d2e1f0};

const unsigned char* AsBytes(const char* data) {
  return reinterpret_cast<const unsigned char*>(data);
}

}  // namespace

SHA1::SHA1() {
  reset();
}

void SHA1::reset() {
  std::copy(std::begin(kInitialDigest), std::end(kInitialDigest), digest);
  buffer.clear();
  transforms = 0;
}

void SHA1::update(const std::string& text) {
  update(text.data(), text.size());
}

void SHA1::update(const void* data, size_t length) {
  if (length == 0) return;
  const unsigned char* bytes = static_cast<const unsigned char*>(data);
  if (!buffer.empty()) {
    // With 10 bytes kept and 100 given, 54 complete the kept block and the other 46 become the new
    // rest.
    const size_t taken = std::min(kBlockSize - buffer.size(), length);
    buffer.append(reinterpret_cast<const char*>(bytes), taken);
    bytes += taken;
    length -= taken;
    if (buffer.size() < kBlockSize) return;
    transform(AsBytes(buffer.data()), 1);
    buffer.clear();
  }
  const size_t blocks = length / kBlockSize;
  // Whole blocks are hashed straight from the caller's memory; only the rest is copied.
  transform(bytes, blocks);
  buffer.assign(reinterpret_cast<const char*>(bytes + blocks * kBlockSize), length % kBlockSize);
}

bool SHA1::fill_buffer(std::istream& stream) {
  const size_t kept = buffer.size();
  buffer.resize(kBlockSize);
  stream.read(buffer.data() + kept, static_cast<std::streamsize>(kBlockSize - kept));
  // Drops the zero bytes that a short read did not fill, so that they are not hashed as input.
  buffer.resize(kept + static_cast<size_t>(stream.gcount()));
  return static_cast<bool>(stream);
}

void SHA1::update(std::istream& stream) {
  if (!buffer.empty()) {
    if (!fill_buffer(stream)) return;
    transform(AsBytes(buffer.data()), 1);
    buffer.clear();
  }
  const auto chunk = std::make_unique_for_overwrite<char[]>(kStreamChunk);
  for (;;) {
    // The chunk is a multiple of 64 bytes, so a full read leaves no rest. Only the read that fails
    // can end inside a block, and its rest is kept below.
    stream.read(chunk.get(), static_cast<std::streamsize>(kStreamChunk));
    const size_t received = static_cast<size_t>(stream.gcount());
    const size_t blocks = received / kBlockSize;
    transform(AsBytes(chunk.get()), blocks);
    if (!stream) {
      buffer.assign(chunk.get() + blocks * kBlockSize, received % kBlockSize);
      return;
    }
  }
}

std::string SHA1::final() {
  // Computed before the padding goes through transform, which would add the padding blocks to the
  // count.
  const uint64_t bitLength = (transforms * kBlockSize + buffer.size()) * 8;
  unsigned char tail[2 * kBlockSize] = {};
  std::memcpy(tail, buffer.data(), buffer.size());
  tail[buffer.size()] = 0x80;
  // The 0x80 byte and the length must both fit behind the rest: 55 bytes kept need 56 and fit one
  // block, 56 kept need 57 and take two.
  const size_t tailLength = buffer.size() + 1 > kLengthOffset ? 2 * kBlockSize : kBlockSize;
  // The length is stored with its highest byte first, ending at the last byte of the tail.
  for (int i = 0; i < 8; ++i) tail[tailLength - 1 - i] = static_cast<unsigned char>(bitLength >> (8 * i));
  transform(tail, tailLength / kBlockSize);

  static constexpr char kHexDigits[] = "0123456789abcdef";
  std::string hex;
  hex.reserve(40);
  for (uint64_t word : digest) {
    // Starting at bit 28 gives eight digits from the low half of the 64-bit word, with leading
    // zeros kept.
    for (int shift = 28; shift >= 0; shift -= 4) hex.push_back(kHexDigits[(word >> shift) & 0xf]);
  }
  reset();
  return hex;
}

void SHA1::transform(const unsigned char* blocks, size_t count) {
  if (count == 0) return;
  uint32_t state[5];
  // The transform works on 32-bit words, while the fields are 64 bits wide, so the state is
  // narrowed here and widened again afterwards.
  for (int i = 0; i < 5; ++i) state[i] = static_cast<uint32_t>(digest[i]);
  sha1_transform::Best()(state, blocks, count);
  std::copy(std::begin(state), std::end(state), digest);
  transforms += count;
}

std::string SHA1::from_string(const std::string& text) {
  SHA1 hasher;
  hasher.update(text);
  return hasher.final();
}

std::string SHA1::from_file(const boost::filesystem::path& path) {
  SHA1 hasher;
  std::ifstream file(path.c_str(), std::ios::binary);
  hasher.update(file);
  return hasher.final();
}

std::string sha1(const std::string& text) {
  return SHA1::from_string(text);
}
