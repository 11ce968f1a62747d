#include "osx/io/Utf8StreamDecoder.h"

namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

struct LeadByte {
  size_t continuations;  // 0 for a byte that can never start a character
  unsigned char firstLow;
  unsigned char firstHigh;
};

// The ranges of well-formed UTF-8: overlong forms, surrogates and code points past
// U+10FFFF are refused at the second byte, so they split into replacement characters
// exactly where a strict decoder would split them.
LeadByte ClassifyLead(unsigned char b) {
  if (b >= 0xC2 && b <= 0xDF) return {1, 0x80, 0xBF};
  if (b == 0xE0) return {2, 0xA0, 0xBF};
  if ((b >= 0xE1 && b <= 0xEC) || b == 0xEE || b == 0xEF) return {2, 0x80, 0xBF};
  if (b == 0xED) return {2, 0x80, 0x9F};
  if (b == 0xF0) return {3, 0x90, 0xBF};
  if (b >= 0xF1 && b <= 0xF3) return {3, 0x80, 0xBF};
  if (b == 0xF4) return {3, 0x80, 0x8F};
  return {0, 0, 0};
}

}  // namespace

std::string Utf8StreamDecoder::Decode(std::string_view bytes) {
  std::string joined;
  if (!pending_.empty()) {
    joined = pending_;
    joined.append(bytes);
    bytes = joined;
    pending_.clear();
  }

  std::string text;
  text.reserve(bytes.size());
  size_t runStart = 0;
  size_t i = 0;
  auto flushRun = [&](size_t end) { text.append(bytes.substr(runStart, end - runStart)); };

  while (i < bytes.size()) {
    const unsigned char b = static_cast<unsigned char>(bytes[i]);
    if (b < 0x80) {
      ++i;
      continue;
    }
    const LeadByte lead = ClassifyLead(b);
    if (lead.continuations == 0) {
      flushRun(i);
      text.append(kReplacement);
      runStart = ++i;
      continue;
    }
    size_t matched = 0;
    while (matched < lead.continuations) {
      const size_t at = i + 1 + matched;
      if (at >= bytes.size()) {
        // A valid prefix so far: its tail is still on its way.
        flushRun(i);
        pending_.assign(bytes.substr(i));
        return text;
      }
      const unsigned char c = static_cast<unsigned char>(bytes[at]);
      const unsigned char low = matched == 0 ? lead.firstLow : 0x80;
      const unsigned char high = matched == 0 ? lead.firstHigh : 0xBF;
      if (c < low || c > high) break;
      ++matched;
    }
    if (matched < lead.continuations) {
      flushRun(i);
      text.append(kReplacement);
      i += 1 + matched;
      runStart = i;
      continue;
    }
    i += 1 + lead.continuations;
  }
  flushRun(i);
  return text;
}

std::string Utf8StreamDecoder::Finish() {
  if (pending_.empty()) return std::string();
  pending_.clear();
  return std::string(kReplacement);
}
