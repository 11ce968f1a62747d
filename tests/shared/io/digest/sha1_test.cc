/*
 * Checks SHA1 over strings, pieces, streams and files, and the two block functions in
 * sha1_transform. Published digests anchor from_string; further tests then compare other ways of
 * feeding the same bytes with it. A hasher gathers input over update calls until final returns the
 * hex digest and starts it afresh. A stream is read until it fails, so a source that breaks off or
 * cannot be opened gives the digest of whatever was read before, possibly nothing.
 */
#include "shared/io/SHA1.h"

#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <boost/filesystem.hpp>
#include <gtest/gtest.h>

#include "shared/io/SHA1Transform.h"

namespace {

const std::string kEmptyDigest = "da39a3ee5e6b4b0d3255bfef95601890afd80709";
// At 56 bytes, the end marker and the 8-byte length no longer fit into the same block (56 + 1 + 8
// = 65), so the padding spills into a second one.
const std::string kFips56 = "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq";

// The seed depends on the length alone, so a given length gives the same bytes in each run; 64
// bytes use the seed 64 * 7919 + 1 = 506817.
std::string PatternMessage(size_t length) {
  std::string message(length, '\0');
  std::mt19937 random(static_cast<unsigned>(length) * 7919u + 1u);
  for (char& c : message) c = static_cast<char>(random());
  return message;
}

// A reference that hashes one byte at a time, so that every block edge is crossed by the
// slow path and compared with the bulk paths below.
std::string DigestByteByByte(const std::string& message) {
  SHA1 hasher;
  for (char c : message) hasher.update(&c, 1);
  return hasher.final();
}

class TempFile {
 public:
  explicit TempFile(const std::string& contents)
      : path_(boost::filesystem::temp_directory_path() /
              boost::filesystem::unique_path("sha1-test-%%%%-%%%%")) {
    // Binary mode keeps the bytes as given, and the unnamed stream closes the file before the
    // constructor returns.
    std::ofstream(path_.c_str(), std::ios::binary) << contents;
  }
  ~TempFile() { boost::filesystem::remove(path_); }
  const boost::filesystem::path& path() const { return path_; }

 private:
  boost::filesystem::path path_;
};

TEST(SHA1Test, KnownAnswers) {
  struct Case {
    std::string message;
    std::string digest;
  };
  const std::vector<Case> cases = {
      {"", kEmptyDigest},
      {"abc", "a9993e364706816aba3e25717850c26c9cd0d89d"},
      {kFips56, "84983e441c3bd26ebaae4aa1f95129e5e54670f1"},
      {std::string(1000000, 'a'), "34aa973cd4c4daa4f61eeb2bdbad27316534016f"},
      {"The quick brown fox jumps over the lazy dog",
       "2fd4e1c67a2d28fced849ee1bb76e7391b93eb12"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SHA1::from_string(c.message), c.digest) << c.message.size() << " bytes";
    EXPECT_EQ(sha1(c.message), c.digest);
  }
}

TEST(SHA1Test, PaddingAtBlockEdgesMatchesByteByByteFeeding) {
  // 55 bytes plus the marker and the 8-byte length fill one block exactly (55 + 1 + 8 = 64), while
  // 56 need a second. 119 and 120 are the same edge one block later.
  for (size_t length : {1u, 55u, 56u, 57u, 63u, 64u, 65u, 119u, 120u, 127u, 128u, 129u, 1000u}) {
    const std::string message = PatternMessage(length);
    EXPECT_EQ(SHA1::from_string(message), DigestByteByByte(message)) << length << " bytes";
  }
}

TEST(SHA1Test, PiecesOfAnySizeGiveTheDigestOfTheWhole) {
  const std::string message = PatternMessage(300000);
  const std::string whole = SHA1::from_string(message);
  // The three update overloads take turns on one hasher, so each must pick up the partial block
  // the previous one left. With pieces of 262144 the 300000 bytes split into 262144 and 37856,
  // which reaches just the first two overloads; the smaller sizes reach all three.
  for (size_t piece : {1u, 3u, 63u, 64u, 65u, 4096u, 262143u, 262144u, 262145u}) {
    SHA1 hasher;
    for (size_t at = 0; at < message.size(); at += piece) {
      const std::string part = message.substr(at, piece);
      switch ((at / piece) % 3) {
        case 0:
          hasher.update(part);
          break;
        case 1:
          hasher.update(part.data(), part.size());
          break;
        default: {
          std::istringstream stream(part);
          hasher.update(stream);
          // Reading to the end leaves the stream failed; that is the normal outcome, not a sign of
          // lost data.
          EXPECT_TRUE(stream.fail());
        }
      }
    }
    EXPECT_EQ(hasher.final(), whole) << "pieces of " << piece;
  }
}

TEST(SHA1Test, FinalResetsForAnIndependentDigest) {
  SHA1 hasher;
  hasher.update("abc");
  EXPECT_EQ(hasher.final(), SHA1::from_string("abc"));
  // A second final without new input gives the digest of nothing, which shows that the first one
  // cleared the state.
  EXPECT_EQ(hasher.final(), kEmptyDigest);
  hasher.update("junk");
  hasher.reset();
  hasher.update(kFips56);
  EXPECT_EQ(hasher.final(), SHA1::from_string(kFips56));
}

TEST(SHA1Test, StreamIsReadFromItsPositionAndLeftFailed) {
  const std::string message = PatternMessage(5000);
  std::istringstream stream("skip" + message);
  // Moves past the word "skip", whose four bytes must stay out of the digest.
  stream.seekg(4);
  SHA1 hasher;
  hasher.update(stream);
  EXPECT_TRUE(stream.fail());
  EXPECT_EQ(hasher.final(), SHA1::from_string(message));

  // A stream that has already failed contributes nothing.
  hasher.update("ab");
  hasher.update(stream);
  EXPECT_EQ(hasher.final(), SHA1::from_string("ab"));
}

// A source that breaks off mid-way, handing out odd-sized pieces: what was read before the
// failure, including the bytes of the failing short read itself, is part of the message.
class BrokenBuffer : public std::streambuf {
 public:
  BrokenBuffer(std::string data, size_t failAfter) : data_(std::move(data)), failAfter_(failAfter) {}

 protected:
  int_type underflow() override {
    // Called whenever the current piece is used up. With failAfter_ 10 it hands out 7 bytes, then
    // 3, then the end of the stream.
    if (position_ >= failAfter_) return traits_type::eof();
    const size_t size = std::min<size_t>(7, failAfter_ - position_);
    // The stream reads straight from data_, so the string must not change while the buffer is in
    // use.
    setg(&data_[position_], &data_[position_], &data_[position_] + size);
    position_ += size;
    // position_ has already moved on, so the first byte of this piece lies size bytes back.
    return traits_type::to_int_type(data_[position_ - size]);
  }

 private:
  std::string data_;
  size_t failAfter_;
  size_t position_ = 0;
};

TEST(SHA1Test, BytesBeforeAStreamFailureAreCounted) {
  const std::string message = PatternMessage(1000);
  for (size_t failAfter : {0u, 10u, 64u, 100u, 999u}) {
    BrokenBuffer source(message, failAfter);
    std::istream stream(&source);
    SHA1 hasher;
    hasher.update(stream);
    EXPECT_TRUE(stream.fail());
    EXPECT_EQ(hasher.final(), SHA1::from_string(message.substr(0, failAfter))) << failAfter;
  }
}

TEST(SHA1Test, FromFileHashesRawBytes) {
  // Built with its length, so that the NUL byte and what follows it stay in the message.
  const std::string message =
      std::string("line one\r\nline two\n\0\x1a", 21) + PatternMessage(70000);
  TempFile file(message);
  EXPECT_EQ(SHA1::from_file(file.path()), SHA1::from_string(message));

  TempFile empty("");
  EXPECT_EQ(SHA1::from_file(empty.path()), kEmptyDigest);
  // A missing file and a directory give the digest of nothing instead of an exception, so the
  // result alone does not tell them from an empty file.
  EXPECT_EQ(SHA1::from_file(empty.path().string() + ".missing"), kEmptyDigest);
  EXPECT_EQ(SHA1::from_file(boost::filesystem::temp_directory_path()), kEmptyDigest);
}

// Both compression functions must agree, whichever one this machine selects.
TEST(SHA1TransformTest, PortableAndHardwareAgree) {
  if (!sha1_transform::HasHardwareSupport()) GTEST_SKIP() << "no SHA extensions on this processor";
  std::mt19937 random(42);
  // Several blocks in one call show that the state is carried from block to block in the same way
  // by both.
  for (size_t blocks : {1u, 2u, 3u, 17u, 256u}) {
    std::vector<unsigned char> data(blocks * 64);
    for (unsigned char& byte : data) byte = static_cast<unsigned char>(random());
    uint32_t portable[5], hardware[5];
    // Both start from the same random state, one draw for each word, so agreement does not hinge
    // on the usual starting values.
    for (int i = 0; i < 5; ++i) portable[i] = hardware[i] = random();
    sha1_transform::Portable(portable, data.data(), blocks);
    sha1_transform::Hardware(hardware, data.data(), blocks);
    EXPECT_EQ(std::vector<uint32_t>(portable, portable + 5), std::vector<uint32_t>(hardware, hardware + 5))
        << blocks << " blocks";
  }
}

TEST(SHA1TransformTest, EachPathGivesTheStandardDigestOfAbc) {
  // The block is padded by hand: the message, the marker 0x80, zeros, and the length in bits in
  // the last byte, 3 * 8 = 24.
  unsigned char block[64] = {'a', 'b', 'c', 0x80};
  block[63] = 24;
  const std::vector<uint32_t> expected = {0xa9993e36, 0x4706816a, 0xba3e2571, 0x7850c26c,
                                          0x9cd0d89d};
  std::vector<sha1_transform::Function> paths = {&sha1_transform::Portable};
  if (sha1_transform::HasHardwareSupport()) paths.push_back(&sha1_transform::Hardware);
  for (sha1_transform::Function path : paths) {
    // The starting state that SHA-1 prescribes; without it the result would not be the digest of
    // "abc" given above in KnownAnswers.
    uint32_t state[5] = {0x67452301, 0xefcdab89, 0x98badcfe, 0x10325476, 0xc3d2e1f0};
    path(state, block, 1);
    EXPECT_EQ(std::vector<uint32_t>(state, state + 5), expected);
  }
}

}  // namespace
