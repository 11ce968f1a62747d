// Encoding one code point as UTF-8, shared by the string conversions and the JSON writer.
#ifndef CEF_SRC_BASE_UTF8_APPEND_H_
#define CEF_SRC_BASE_UTF8_APPEND_H_

#include <string>

namespace cefengine {

// |cp| must be a scalar value (no surrogate, at most U+10FFFF); callers replace others first.
void AppendUTF8(char32_t cp, std::string& out);

}  // namespace cefengine

#endif  // CEF_SRC_BASE_UTF8_APPEND_H_
