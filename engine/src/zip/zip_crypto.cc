/*
 * Implements the traditional zip stream cipher: three 32-bit keys, seeded by the password, give
 * one mask byte per data byte and are then advanced with the plain byte.
 */
#include "src/zip/zip_crypto.h"

namespace cefengine {
namespace {

struct CrcTable {
  uint32_t t[256];
  CrcTable() {
    for (uint32_t n = 0; n < 256; ++n) {
      uint32_t c = n;
      for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      t[n] = c;
    }
  }
};

uint32_t Crc32Byte(uint32_t crc, unsigned char b) {
  static const CrcTable table;
  return table.t[(crc ^ b) & 0xFF] ^ (crc >> 8);
}

}  // namespace

ZipCryptoKeys::ZipCryptoKeys(const std::string& password)
    : k0_(0x12345678u), k1_(0x23456789u), k2_(0x34567890u) {
  for (unsigned char c : password) Update(c);
}

void ZipCryptoKeys::Update(unsigned char c) {
  k0_ = Crc32Byte(k0_, c);
  k1_ = (k1_ + (k0_ & 0xFF)) * 134775813u + 1;
  k2_ = Crc32Byte(k2_, static_cast<unsigned char>(k1_ >> 24));
}

unsigned char ZipCryptoKeys::StreamByte() const {
  const uint32_t temp = (k2_ & 0xFFFF) | 2;
  return static_cast<unsigned char>(((temp * (temp ^ 1)) >> 8) & 0xFF);
}

void ZipCryptoKeys::Decrypt(unsigned char* data, size_t size) {
  for (size_t k = 0; k < size; ++k) {
    data[k] = static_cast<unsigned char>(data[k] ^ StreamByte());
    // The byte is plain by now, which is what Update needs to follow the keys used for encrypting.
    Update(data[k]);
  }
}

void ZipCryptoKeys::Encrypt(unsigned char* data, size_t size) {
  for (size_t k = 0; k < size; ++k) {
    const unsigned char t = StreamByte();
    // Must come before the XOR, while data[k] is still plain; otherwise Decrypt would run through
    // different keys.
    Update(data[k]);
    data[k] = static_cast<unsigned char>(data[k] ^ t);
  }
}

}  // namespace cefengine
