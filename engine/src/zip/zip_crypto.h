// Traditional PKWARE zip encryption (the system minizip is built without decryption).
#ifndef CEF_SRC_ZIP_ZIP_CRYPTO_H_
#define CEF_SRC_ZIP_ZIP_CRYPTO_H_

#include <cstddef>
#include <cstdint>
#include <string>

namespace cefengine {

class ZipCryptoKeys {
 public:
  explicit ZipCryptoKeys(const std::string& password);
  // Decrypts |size| bytes in place.
  void Decrypt(unsigned char* data, size_t size);
  // Encrypts |size| bytes in place (used by tests to make fixtures).
  void Encrypt(unsigned char* data, size_t size);

 private:
  void Update(unsigned char c);
  unsigned char StreamByte() const;
  uint32_t k0_, k1_, k2_;
};

// Length of the encryption header in front of an entry's data.
constexpr size_t kZipCryptoHeaderSize = 12;

}  // namespace cefengine

#endif  // CEF_SRC_ZIP_ZIP_CRYPTO_H_
