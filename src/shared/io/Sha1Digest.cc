/*
 * Brings SHA-1 digest text into one comparable form by trimming it and lowering its case, then
 * checks its characters and, where a full digest is required, its length.
 */
#include "shared/io/Sha1Digest.h"

#include <algorithm>

#include <boost/algorithm/string/case_conv.hpp>
#include <boost/algorithm/string/trim.hpp>

namespace {

constexpr size_t kSha1Digits = 40;

bool IsLowerHexDigit(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
}

std::string TrimmedLowerCase(const std::string& text) {
  return boost::to_lower_copy(boost::trim_copy(text));
}

bool IsLowerHex(const std::string& text) {
  return std::all_of(text.begin(), text.end(), IsLowerHexDigit);
}

}  // namespace

boost::optional<std::string> NormalizeSha1Digest(const std::string& text) {
  // Most digests come normalised already, one per file of an instance.
  if (text.size() == kSha1Digits && IsLowerHex(text)) return text;
  std::string digest = TrimmedLowerCase(text);
  if (digest.size() != kSha1Digits || !IsLowerHex(digest))
    return boost::none;
  return digest;
}

std::string ExpectedSha1Digest(const std::string& given) {
  return NormalizeSha1Digest(given).value_or(given);
}

boost::optional<std::string> CompanionSha1Digest(const std::string& body) {
  std::string digest = TrimmedLowerCase(body);
  // all_of holds for an empty range, so an empty or blank body passes and gives an empty digest,
  // not none.
  if (!IsLowerHex(digest))
    return boost::none;
  return digest;
}
