#include "shared/io/Sha1Digest.h"

#include <algorithm>

#include <boost/algorithm/string/case_conv.hpp>
#include <boost/algorithm/string/trim.hpp>

namespace {

constexpr size_t kSha1Digits = 40;

bool IsLowerHexDigit(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
}

}  // namespace

boost::optional<std::string> NormalizeSha1Digest(const std::string& text) {
  std::string digest = boost::to_lower_copy(boost::trim_copy(text));
  if (digest.size() != kSha1Digits || !std::all_of(digest.begin(), digest.end(), IsLowerHexDigit))
    return boost::none;
  return digest;
}
