// Encoding one code point as UTF-8, shared by the string conversions and the JSON writer,
// the check of UTF-8 that the JSON parser makes in its strict form, and UTF-16 text appended
// as UTF-8 where a conversion would only be copied on (the wire form of values).
#ifndef CEF_SRC_BASE_UTF8_APPEND_H_
#define CEF_SRC_BASE_UTF8_APPEND_H_

#include <cstddef>
#include <string>
#include <string_view>

namespace cefengine {

// The offset of the first byte that does not start a well-formed UTF-8 sequence, or npos.
size_t FirstInvalidUTF8(std::string_view text);

// |cp| must be a scalar value (no surrogate, at most U+10FFFF); callers replace others first.
void AppendUTF8(char32_t cp, std::string& out);

// Appends |utf16| as UTF-8, lone surrogates as U+FFFD, as UTF16ToUTF8 converts it.
void AppendUTF16AsUTF8(std::u16string_view utf16, std::string& out);

}  // namespace cefengine

#endif  // CEF_SRC_BASE_UTF8_APPEND_H_
