// Base64 decoding of outside text.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "include/cef_parser.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  CefRefPtr<CefBinaryValue> decoded = CefBase64Decode(text);
  if (!decoded) return 0;
  std::vector<unsigned char> bytes(decoded->GetSize());
  if (!bytes.empty()) decoded->GetData(bytes.data(), bytes.size(), 0);
  // Encoding what was decoded and decoding it again gives the same bytes.
  CefRefPtr<CefBinaryValue> again = CefBase64Decode(CefBase64Encode(bytes.data(), bytes.size()));
  if (!again || !again->IsEqual(decoded)) __builtin_trap();
  return 0;
}
