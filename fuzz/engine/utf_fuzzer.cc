// UTF-8 and UTF-16 conversion: invalid input becomes U+FFFD, never a crash or an exception;
// the game output's stream decoder gives the same text however the bytes are split.
#include <cstddef>
#include <cstdint>
#include <string>

#include "include/internal/cef_string.h"
#include "osx/io/Utf8StreamDecoder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  // As UTF-8: the conversion's output is valid and converts back to itself.
  const std::string utf8 = CefString(bytes).ToString();
  if (CefString(utf8).ToString() != utf8) __builtin_trap();
  // As UTF-16 code units, unpaired surrogates included.
  std::u16string units(size / 2, u'\0');
  for (size_t i = 0; i < units.size(); ++i)
    units[i] = static_cast<char16_t>(data[2 * i] | (data[2 * i + 1] << 8));
  CefString wide(units.data(), units.size());
  const std::string from_wide = wide.ToString();
  if (CefString(from_wide).ToString() != from_wide) __builtin_trap();

  Utf8StreamDecoder whole;
  const std::string at_once = whole.Decode(bytes) + whole.Finish();
  Utf8StreamDecoder pieces;
  std::string piecewise;
  const size_t step = size ? 1 + data[0] % 7 : 1;
  for (size_t at = 0; at < size; at += step)
    piecewise += pieces.Decode(std::string_view(bytes).substr(at, step));
  piecewise += pieces.Finish();
  if (piecewise != at_once) __builtin_trap();
  return 0;
}
