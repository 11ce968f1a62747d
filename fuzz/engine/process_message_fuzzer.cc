// The wire form of process messages: a renderer, broken or hostile, sends the browser process
// any bytes; a corrupt frame must be refused, never crash it or make it allocate.
#include <cstddef>
#include <cstdint>
#include <string>

#include "include/test/cef_test_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  CefRefPtr<CefListValue> list = cefengine::DecodeListValue(bytes);
  if (!list) return 0;
  // A frame that decodes carries its values exactly: encoded again, they decode to the same
  // bytes (compared as bytes: a NaN is not equal to itself as a value).
  const std::string encoded = cefengine::EncodeListValue(list);
  CefRefPtr<CefListValue> again = cefengine::DecodeListValue(encoded);
  if (!again || cefengine::EncodeListValue(again) != encoded) __builtin_trap();
  return 0;
}
