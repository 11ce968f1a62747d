// UTF-8 / UTF-16 / wide conversions behind CefString. Invalid input never throws: each
// maximal ill-formed subsequence of UTF-8 becomes one U+FFFD, and lone surrogates become
// U+FFFD on the way out.
#include <cstdint>
#include <string>
#include <string_view>

#include "include/internal/cef_string.h"

#include "src/base/utf8_append.h"

namespace cefengine {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

void AppendUTF16(char32_t cp, std::u16string& out) {
  if (cp < 0x10000) {
    out.push_back(static_cast<char16_t>(cp));
  } else {
    cp -= 0x10000;
    out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
    out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
  }
}

// Decodes one code point at |i| (advancing it); U+FFFD for an ill-formed subsequence.
char32_t DecodeUTF8(std::string_view s, size_t& i) {
  const unsigned char b0 = static_cast<unsigned char>(s[i]);
  if (b0 < 0x80) {
    ++i;
    return b0;
  }
  int len;
  char32_t cp;
  unsigned char lo = 0x80, hi = 0xBF;  // range of the second byte
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    len = 2;
    cp = b0 & 0x1F;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    len = 3;
    cp = b0 & 0x0F;
    if (b0 == 0xE0) lo = 0xA0;       // no overlongs
    if (b0 == 0xED) hi = 0x9F;       // no surrogates
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    len = 4;
    cp = b0 & 0x07;
    if (b0 == 0xF0) lo = 0x90;       // no overlongs
    if (b0 == 0xF4) hi = 0x8F;       // not past U+10FFFF
  } else {
    ++i;
    return kReplacement;
  }
  ++i;
  for (int k = 1; k < len; ++k) {
    if (i >= s.size()) return kReplacement;
    const unsigned char b = static_cast<unsigned char>(s[i]);
    const unsigned char l = (k == 1) ? lo : 0x80;
    const unsigned char h = (k == 1) ? hi : 0xBF;
    if (b < l || b > h) return kReplacement;  // the failing byte starts the next sequence
    cp = (cp << 6) | (b & 0x3F);
    ++i;
  }
  return cp;
}

// Decodes one code point of UTF-16 at |i|; U+FFFD for a lone surrogate.
char32_t DecodeUTF16(std::u16string_view s, size_t& i) {
  const char16_t c = s[i++];
  if (c < 0xD800 || c > 0xDFFF) return c;
  if (c <= 0xDBFF && i < s.size() && s[i] >= 0xDC00 && s[i] <= 0xDFFF) {
    const char16_t c2 = s[i++];
    return 0x10000 + ((static_cast<char32_t>(c) - 0xD800) << 10) + (c2 - 0xDC00);
  }
  return kReplacement;
}

}  // namespace

void AppendUTF8(char32_t cp, std::string& out) {
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

size_t FirstInvalidUTF8(std::string_view text) {
  size_t i = 0;
  while (i < text.size()) {
    const size_t start = i;
    // U+FFFD is also what a well-formed EF BF BD decodes to.
    if (DecodeUTF8(text, i) == kReplacement && text.substr(start, i - start) != "\xEF\xBF\xBD")
      return start;
  }
  return std::string_view::npos;
}

// Text is mostly ASCII: a run of it is copied unit by unit, without a push and its capacity
// check per character.
std::u16string UTF8ToUTF16(std::string_view utf8) {
  std::u16string out;
  out.reserve(utf8.size());
  size_t i = 0;
  while (i < utf8.size()) {
    size_t run = i;
    while (run < utf8.size() && static_cast<unsigned char>(utf8[run]) < 0x80) ++run;
    if (run > i) {
      const size_t at = out.size();
      out.resize(at + (run - i));
      for (char16_t* to = out.data() + at; i < run; ++i) *to++ = static_cast<unsigned char>(utf8[i]);
      continue;
    }
    AppendUTF16(DecodeUTF8(utf8, i), out);
  }
  return out;
}

void AppendUTF16AsUTF8(std::u16string_view utf16, std::string& out) {
  out.reserve(out.size() + utf16.size());
  size_t i = 0;
  while (i < utf16.size()) {
    size_t run = i;
    while (run < utf16.size() && utf16[run] < 0x80) ++run;
    if (run > i) {
      const size_t at = out.size();
      out.resize(at + (run - i));
      for (char* to = out.data() + at; i < run; ++i) *to++ = static_cast<char>(utf16[i]);
      continue;
    }
    AppendUTF8(DecodeUTF16(utf16, i), out);
  }
}

std::string UTF16ToUTF8(std::u16string_view utf16) {
  std::string out;
  AppendUTF16AsUTF8(utf16, out);
  return out;
}

std::u16string WideToUTF16(std::wstring_view wide) {
  std::u16string out;
  out.reserve(wide.size());
  for (wchar_t wc : wide) {
    if constexpr (sizeof(wchar_t) == 2) {
      out.push_back(static_cast<char16_t>(wc));
    } else {
      char32_t cp = static_cast<char32_t>(wc);
      if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = kReplacement;
      AppendUTF16(cp, out);
    }
  }
  return out;
}

std::wstring UTF16ToWide(std::u16string_view utf16) {
  std::wstring out;
  out.reserve(utf16.size());
  if constexpr (sizeof(wchar_t) == 2) {
    for (char16_t c : utf16) out.push_back(static_cast<wchar_t>(c));
  } else {
    size_t i = 0;
    while (i < utf16.size()) out.push_back(static_cast<wchar_t>(DecodeUTF16(utf16, i)));
  }
  return out;
}

}  // namespace cefengine
