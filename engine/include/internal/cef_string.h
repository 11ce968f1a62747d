// CefString: the engine's string, stored as UTF-16 (std::u16string). UTF-8, UTF-16 and
// wide strings in and out; invalid UTF-8 input becomes U+FFFD, and lone surrogates become
// U+FFFD on the way out to UTF-8 or wide strings. Nothing here throws.
#ifndef CEF_INCLUDE_INTERNAL_CEF_STRING_H_
#define CEF_INCLUDE_INTERNAL_CEF_STRING_H_

#include <cstddef>
#include <functional>
#include <map>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace cefengine {
// Conversions used by CefString (engine/src/base/string_conversions.cc).
std::u16string UTF8ToUTF16(std::string_view utf8);
std::string UTF16ToUTF8(std::u16string_view utf16);
std::u16string WideToUTF16(std::wstring_view wide);
std::wstring UTF16ToWide(std::u16string_view utf16);
}  // namespace cefengine

// The traits name the storage; the engine uses UTF-16 only.
struct CefStringTraitsUTF16 {
  typedef char16_t char_type;
  typedef std::u16string string_type;
};

template <class traits>
class CefStringBase {
 public:
  typedef typename traits::char_type char_type;
  typedef typename traits::string_type string_type;

  CefStringBase() = default;
  CefStringBase(const CefStringBase&) = default;
  CefStringBase(CefStringBase&&) noexcept = default;
  CefStringBase& operator=(const CefStringBase&) = default;
  CefStringBase& operator=(CefStringBase&&) noexcept = default;

  CefStringBase(const std::string& src) : str_(cefengine::UTF8ToUTF16(src)) {}  // NOLINT
  CefStringBase(const char* src)                                                 // NOLINT
      : str_(src ? cefengine::UTF8ToUTF16(src) : string_type()) {}
  CefStringBase(const std::u16string& src) : str_(src) {}  // NOLINT
  CefStringBase(std::u16string&& src) noexcept : str_(std::move(src)) {}  // NOLINT
  CefStringBase(const char16_t* src) : str_(src ? string_type(src) : string_type()) {}  // NOLINT
  CefStringBase(const char16_t* src, size_t length)
      : str_(src ? string_type(src, length) : string_type()) {}
  CefStringBase(const std::wstring& src) : str_(cefengine::WideToUTF16(src)) {}  // NOLINT
  CefStringBase(const wchar_t* src)                                               // NOLINT
      : str_(src ? cefengine::WideToUTF16(src) : string_type()) {}

  // Accessors.
  const char16_t* c_str() const { return str_.c_str(); }
  size_t length() const { return str_.length(); }
  size_t size() const { return str_.size(); }
  bool empty() const { return str_.empty(); }
  void clear() { str_.clear(); }
  int compare(const CefStringBase& other) const { return str_.compare(other.str_); }

  // Conversions out.
  std::string ToString() const { return cefengine::UTF16ToUTF8(str_); }
  std::u16string ToString16() const { return str_; }
  std::wstring ToWString() const { return cefengine::UTF16ToWide(str_); }
  const std::u16string& str() const { return str_; }

  // Conversions in. FromASCII takes bytes as Latin-1 code units.
  bool FromString(const std::string& str) {
    str_ = cefengine::UTF8ToUTF16(str);
    return true;
  }
  bool FromString(const char* str, size_t length) {
    str_ = str ? cefengine::UTF8ToUTF16(std::string_view(str, length)) : string_type();
    return true;
  }
  bool FromString(const std::u16string& str) {
    str_ = str;
    return true;
  }
  bool FromString(const char16_t* str, size_t length, bool /*copy*/ = true) {
    str_ = str ? string_type(str, length) : string_type();
    return true;
  }
  bool FromWString(const std::wstring& str) {
    str_ = cefengine::WideToUTF16(str);
    return true;
  }
  bool FromString16(const std::u16string& str) { return FromString(str); }
  bool FromASCII(const char* str) {
    str_.clear();
    if (str) {
      for (const char* p = str; *p; ++p) str_.push_back(static_cast<unsigned char>(*p));
    }
    return true;
  }

  operator std::string() const { return ToString(); }       // NOLINT(runtime/explicit)
  operator std::u16string() const { return str_; }          // NOLINT(runtime/explicit)

  friend bool operator==(const CefStringBase& a, const CefStringBase& b) {
    return a.str_ == b.str_;
  }
  friend bool operator!=(const CefStringBase& a, const CefStringBase& b) {
    return a.str_ != b.str_;
  }
  // Ordering is by UTF-16 code units (as the engine's strings compare).
  friend bool operator<(const CefStringBase& a, const CefStringBase& b) { return a.str_ < b.str_; }
  friend bool operator<=(const CefStringBase& a, const CefStringBase& b) {
    return a.str_ <= b.str_;
  }
  friend bool operator>(const CefStringBase& a, const CefStringBase& b) { return a.str_ > b.str_; }
  friend bool operator>=(const CefStringBase& a, const CefStringBase& b) {
    return a.str_ >= b.str_;
  }
  // Direct comparisons with UTF-8 text, so that `str == "abc"` needs no conversion guesswork.
  friend bool operator==(const CefStringBase& a, const char* b) {
    return a.str_ == CefStringBase(b).str_;
  }
  friend bool operator!=(const CefStringBase& a, const char* b) { return !(a == b); }
  friend bool operator==(const CefStringBase& a, const std::string& b) {
    return a.str_ == CefStringBase(b).str_;
  }
  friend bool operator!=(const CefStringBase& a, const std::string& b) { return !(a == b); }

  friend std::ostream& operator<<(std::ostream& os, const CefStringBase& s) {
    return os << s.ToString();
  }

 private:
  string_type str_;
};

typedef CefStringBase<CefStringTraitsUTF16> CefString;
typedef CefString CefStringUTF16;

typedef std::vector<CefString> CefStringList;
typedef std::map<CefString, CefString> CefStringMap;
typedef std::multimap<CefString, CefString> CefStringMultimap;

namespace std {
template <>
struct hash<CefString> {
  size_t operator()(const CefString& s) const { return std::hash<std::u16string>()(s.str()); }
};
}  // namespace std

#endif  // CEF_INCLUDE_INTERNAL_CEF_STRING_H_
