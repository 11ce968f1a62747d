#include "shared/game/PlainAssetIndex.h"

#include <algorithm>

namespace {

constexpr size_t kHashLength = 40;
// Any number of at most nine digits is an integer in the signed 32-bit range, which is what
// the engine's parser makes a size of.
constexpr size_t kMaxSizeDigits = 9;
// Ignored values nested deeper than this are left to the engine's parser (whose own limit is
// far above); it also bounds the recursion over the text.
constexpr int kMaxIgnoredDepth = 8;
// Other numbers are bounded the same way, and their fractions too, so that none can read
// differently in the engine's parser (which refuses a number it cannot represent).
constexpr size_t kMaxFractionDigits = 9;

bool IsSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

bool IsHexDigit(char c) {
  return IsDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

bool IsPlainStringCharacter(char c) {
  const unsigned char byte = static_cast<unsigned char>(c);
  return byte >= 0x20 && byte <= 0x7e && c != '"' && c != '\\';
}

}  // namespace

bool PlainAssetIndex::Read(std::string_view text) {
  text_ = text;
  at_ = 0;
  entries_.clear();
  virtual_.reset();
  if (!ReadRoot()) return false;
  SkipSpace();
  if (at_ != text_.size()) return false;
  std::sort(entries_.begin(), entries_.end(),
            [](const Entry& a, const Entry& b) { return a.name < b.name; });
  // A name given twice means its last entry to the engine's parser; that is left to it.
  return std::adjacent_find(entries_.begin(), entries_.end(), [](const Entry& a, const Entry& b) {
           return a.name == b.name;
         }) == entries_.end();
}

bool PlainAssetIndex::ReadRoot() {
  if (!Take('{')) return false;
  bool haveObjects = false;
  if (Take('}')) return false;
  do {
    std::string_view key;
    if (!ReadString(key) || !Take(':')) return false;
    if (key == "objects") {
      if (haveObjects || !ReadObjects()) return false;
      haveObjects = true;
    } else if (key == "virtual") {
      if (virtual_) return false;
      if (ReadLiteral("true")) {
        virtual_ = true;
      } else if (ReadLiteral("false")) {
        virtual_ = false;
      } else {
        return false;
      }
    } else if (!SkipValue(kMaxIgnoredDepth)) {
      return false;
    }
  } while (Take(','));
  return Take('}') && haveObjects;
}

bool PlainAssetIndex::ReadObjects() {
  if (!Take('{')) return false;
  if (Take('}')) return true;
  do {
    std::string_view name;
    if (!ReadString(name) || !Take(':') || !ReadEntry(name)) return false;
  } while (Take(','));
  return Take('}');
}

bool PlainAssetIndex::ReadEntry(std::string_view name) {
  if (!Take('{')) return false;
  std::optional<std::string_view> hash;
  std::optional<int32_t> size;
  if (!Take('}')) {
    do {
      std::string_view key;
      if (!ReadString(key) || !Take(':')) return false;
      if (key == "hash") {
        std::string_view value;
        if (hash || !ReadString(value) || value.size() != kHashLength ||
            !std::all_of(value.begin(), value.end(), IsHexDigit))
          return false;
        hash = value;
      } else if (key == "size") {
        int32_t value = 0;
        if (size || !ReadSize(value)) return false;
        size = value;
      } else if (!SkipValue(kMaxIgnoredDepth)) {
        return false;
      }
    } while (Take(','));
    if (!Take('}')) return false;
  }
  if (!hash || !size) return false;
  entries_.push_back({name, *hash, *size});
  return true;
}

bool PlainAssetIndex::SkipValue(int depth) {
  if (depth <= 0) return false;
  if (Next('{')) {
    Take('{');
    if (Take('}')) return true;
    do {
      std::string_view key;
      if (!ReadString(key) || !Take(':') || !SkipValue(depth - 1)) return false;
    } while (Take(','));
    return Take('}');
  }
  if (Next('[')) {
    Take('[');
    if (Take(']')) return true;
    do {
      if (!SkipValue(depth - 1)) return false;
    } while (Take(','));
    return Take(']');
  }
  if (Next('"')) {
    std::string_view ignored;
    return ReadString(ignored);
  }
  return ReadLiteral("true") || ReadLiteral("false") || ReadLiteral("null") || SkipNumber();
}

bool PlainAssetIndex::ReadString(std::string_view& text) {
  if (!Take('"')) return false;
  const size_t start = at_;
  while (at_ < text_.size() && IsPlainStringCharacter(text_[at_])) ++at_;
  if (at_ >= text_.size() || text_[at_] != '"') return false;
  text = text_.substr(start, at_ - start);
  ++at_;
  return true;
}

bool PlainAssetIndex::ReadLiteral(std::string_view literal) {
  SkipSpace();
  if (text_.substr(at_, literal.size()) != literal) return false;
  at_ += literal.size();
  return true;
}

bool PlainAssetIndex::ReadSize(int32_t& size) {
  SkipSpace();
  const size_t end = IntegerEnd(at_);
  if (end == at_ || (end < text_.size() && (text_[end] == '.' || text_[end] == 'e' ||
                                            text_[end] == 'E')))
    return false;
  int32_t value = 0;
  for (; at_ < end; ++at_) value = value * 10 + (text_[at_] - '0');
  size = value;
  return true;
}

bool PlainAssetIndex::SkipNumber() {
  SkipSpace();
  size_t at = at_;
  if (at < text_.size() && text_[at] == '-') ++at;
  const size_t integerEnd = IntegerEnd(at);
  if (integerEnd == at) return false;
  at = integerEnd;
  if (at < text_.size() && text_[at] == '.') {
    const size_t fraction = ++at;
    while (at < text_.size() && IsDigit(text_[at])) ++at;
    if (at == fraction || at - fraction > kMaxFractionDigits) return false;
  }
  if (at < text_.size() && (text_[at] == 'e' || text_[at] == 'E')) return false;
  at_ = at;
  return true;
}

size_t PlainAssetIndex::IntegerEnd(size_t from) const {
  size_t at = from;
  while (at < text_.size() && IsDigit(text_[at])) ++at;
  const size_t digits = at - from;
  // "0" alone or no leading zero, and no more digits than are surely in range.
  if (digits == 0 || digits > kMaxSizeDigits || (digits > 1 && text_[from] == '0')) return from;
  return at;
}

bool PlainAssetIndex::Take(char c) {
  if (!Next(c)) return false;
  ++at_;
  return true;
}

bool PlainAssetIndex::Next(char c) {
  SkipSpace();
  return at_ < text_.size() && text_[at_] == c;
}

void PlainAssetIndex::SkipSpace() {
  while (at_ < text_.size() && IsSpace(text_[at_])) ++at_;
}
