#ifndef SHARED_IO_SHA1_H_
#define SHARED_IO_SHA1_H_

#include <cstddef>
#include <cstdint>
#include <istream>
#include <string>

#include <boost/filesystem/path.hpp>

// Streaming SHA-1 giving 40 lowercase hexadecimal digits. The startpad constructs this class
// in its own storage through the launcher library, so its fields are part of the library's
// interface: change them only together with every program that links the library.
class __attribute__((visibility("default"))) SHA1 {
 public:
  SHA1();

  void update(const std::string& text);
  // Consumes the stream until a read fails and leaves it failed; the bytes of the failing
  // read still count.
  void update(std::istream& stream);
  void update(const void* data, size_t length);

  // Returns the digest of everything appended since the last reset, then resets.
  std::string final();
  void reset();

  static std::string from_string(const std::string& text);
  // A file that cannot be opened hashes as the empty message.
  static std::string from_file(const boost::filesystem::path& path);

 private:
  // Tops the incomplete block up from the stream; false when the read failed first.
  bool fill_buffer(std::istream& stream);
  void transform(const unsigned char* blocks, size_t count);

  // Each chaining value lives in the low 32 bits of its word.
  uint64_t digest[5];
  // The bytes of the current incomplete block, 0 to 63 between calls.
  std::string buffer;
  // Whole 64-byte blocks hashed since the last reset.
  uint64_t transforms;
};

__attribute__((visibility("default"))) std::string sha1(const std::string& text);

#endif  // SHARED_IO_SHA1_H_
