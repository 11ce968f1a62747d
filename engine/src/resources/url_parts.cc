#include "src/resources/url_parts.h"

#include <cctype>

#include "src/resources/scheme_registrar_impl.h"

namespace cefengine {

std::string ToLowerAscii(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

namespace {

bool IsSchemeChar(char c, bool first) {
  if (std::isalpha(static_cast<unsigned char>(c))) return true;
  return !first && (std::isdigit(static_cast<unsigned char>(c)) || c == '+' || c == '-' || c == '.');
}

bool MustBeEscaped(unsigned char c) {
  return c <= 0x20 || c >= 0x7f || c == '"' || c == '<' || c == '>' || c == '`' || c == '{' ||
         c == '}';
}

std::string Escaped(const std::string& text) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : text) {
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
  size_t colon = url.find(':');
  if (colon == std::string::npos || colon == 0) return parts;
  for (size_t i = 0; i < colon; ++i) {
    if (!IsSchemeChar(url[i], i == 0)) return parts;
  }
  parts.scheme = ToLowerAscii(url.substr(0, colon));
  size_t rest = colon + 1;
  if (url.compare(rest, 2, "//") == 0) {
    size_t host_begin = rest + 2;
    size_t host_end = url.find_first_of("/?#", host_begin);
    if (host_end == std::string::npos) host_end = url.size();
    std::string authority = url.substr(host_begin, host_end - host_begin);
    size_t at = authority.rfind('@');
    if (at != std::string::npos) authority = authority.substr(at + 1);
    size_t port_colon = authority.rfind(':');
    if (port_colon != std::string::npos && authority.find(']') == std::string::npos) {
      std::string port = authority.substr(port_colon + 1);
      authority = authority.substr(0, port_colon);
      if (!port.empty() && port.size() <= 5 &&
          port.find_first_not_of("0123456789") == std::string::npos) {
        parts.port = std::stoi(port);
      }
    }
    parts.host = ToLowerAscii(authority);
    rest = host_end;
  }
  size_t path_end = url.find_first_of("?#", rest);
  parts.path = url.substr(rest, path_end == std::string::npos ? std::string::npos : path_end - rest);
  parts.valid = true;
  return parts;
}

std::string OriginOf(const std::string& url) {
  UrlParts parts = SplitUrl(url);
  if (!parts.valid || parts.host.empty()) return std::string();
  std::string origin = parts.scheme + "://" + parts.host;
  if (parts.port >= 0) origin += ":" + std::to_string(parts.port);
  return origin;
}

}  // namespace cefengine
