/*
 * Turns URL text into the pieces and the canonical form that the loading code compares. SplitUrl
 * copies the parser's result into a UrlParts, and CanonicalUrl uses it for the scheme but cuts the
 * rest out of the original text. Whether a URL is rewritten at all depends on IsStandardScheme, so
 * custom schemes must be registered before their URLs come through here.
 */
#include "src/resources/url_parts.h"

#include <cctype>

#include "src/base/url_parser.h"
#include "src/resources/scheme_registrar_impl.h"

namespace cefengine {

std::string ToLowerAscii(std::string text) {
  // The cast matters: tolower is undefined for the negative values a plain char can hold.
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

namespace {

bool MustBeEscaped(unsigned char c) {
  return c <= 0x20 || c >= 0x7f || c == '"' || c == '<' || c == '>' || c == '`' || c == '{' ||
         c == '}';
}

std::string Escaped(const std::string& text) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : text) {
    // '%' is not in the set, so an existing "%20" stays as it is, while a space becomes "%20".
    if (MustBeEscaped(c)) {
      out.push_back('%');
      out.push_back(kHex[c >> 4]);
      out.push_back(kHex[c & 0x0f]);
    } else {
      out.push_back(static_cast<char>(c));
    }
  }
  return out;
}

}  // namespace

std::string CanonicalUrl(const std::string& url) {
  UrlParts parts = SplitUrl(url);
  const size_t authority_begin = parts.scheme.size() + 3;
  if (!parts.valid || url.compare(parts.scheme.size(), 3, "://") != 0 ||
      !IsStandardScheme(parts.scheme)) {
    return url;
  }
  size_t authority_end = url.find_first_of("/?#", authority_begin);
  if (authority_end == std::string::npos) authority_end = url.size();
  std::string authority = url.substr(authority_begin, authority_end - authority_begin);
  // Only the host is folded; user information keeps its case.
  size_t at = authority.rfind('@');
  size_t host_begin = at == std::string::npos ? 0 : at + 1;
  authority = authority.substr(0, host_begin) + ToLowerAscii(authority.substr(host_begin));
  std::string rest = url.substr(authority_end);
  if (rest.empty() || rest[0] != '/') rest.insert(0, "/");
  return parts.scheme + "://" + Escaped(authority) + Escaped(rest);
}

UrlParts SplitUrl(const std::string& url) {
  UrlParts parts;
  ParsedUrl parsed;
  if (!ParseUrl(url, parsed)) return parts;
  parts.scheme = parsed.scheme;
  parts.host = parsed.host;
  parts.port = parsed.port.empty() ? -1 : std::stoi(parsed.port);
  parts.path = parsed.path;
  parts.valid = true;
  return parts;
}

std::string OriginOf(const std::string& url) { return UrlOrigin(url); }

}  // namespace cefengine
