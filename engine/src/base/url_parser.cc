/*
 * Turns a URL string into normalised parts plus a rebuilt spec, or rejects it. ParseUrl cleans the
 * input, checks the scheme and cuts the rest up from the outside in: fragment, authority, query,
 * path. The helpers above it then lower-case, escape and resolve dot segments, so that different
 * spellings of one URL end up with the same text. UrlOrigin builds on ParseUrl and keeps just
 * scheme, host and non-default port. No state outlives a call.
 */
#include "src/base/url_parser.h"

#include <algorithm>
#include <cctype>
#include <vector>

namespace cefengine {

namespace {

std::string ToLowerASCII(std::string s) {
  for (char& c : s) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
  return s;
}

// '%' passes through untouched, so input that is already escaped is not escaped twice. Bytes from
// 0x7F up are escaped one by one: C3 A9 becomes %C3%A9. The unsigned loop variable keeps those
// bytes in range for the kHex index.
void AppendEscapedURLPart(const std::string& in, std::string& out, bool is_query) {
  static const char kHex[] = "0123456789ABCDEF";
  for (unsigned char c : in) {
    const bool escape =
        c <= 0x20 || c >= 0x7F || c == '"' || c == '<' || c == '>' || (!is_query && c == '`');
    if (escape) {
      out.push_back('%');
      out.push_back(kHex[c >> 4]);
      out.push_back(kHex[c & 0xF]);
    } else {
      out.push_back(static_cast<char>(c));
    }
  }
}

// Works as a stack of segments: "/a/b/../c" pushes a and b, pops b, pushes c and gives "/a/c".
// Empty segments are kept, so "/a//b" stays as it is.
std::string RemoveDotSegments(const std::string& path) {
  std::vector<std::string> segments;
  size_t start = 1;  // path starts with '/'
  bool trailing_slash = false;
  while (start <= path.size()) {
    size_t slash = path.find('/', start);
    std::string seg = path.substr(start, slash == std::string::npos ? std::string::npos
                                                                     : slash - start);
    const std::string lower = ToLowerASCII(seg);
    const bool is_dot = seg == "." || lower == "%2e";
    // A dot may also be written as %2e in either case. The caller's escaping leaves '%' alone, so
    // these forms arrive here intact.
    const bool is_dotdot = seg == ".." || lower == ".%2e" || lower == "%2e." || lower == "%2e%2e";
    if (is_dot) {
      trailing_slash = true;
    } else if (is_dotdot) {
      // A ".." at the root has nothing to pop and is dropped, so the path can't climb above "/".
      if (!segments.empty()) segments.pop_back();
      // A final dot segment names a directory: "/a/b/.." gives "/a/", not "/a".
      trailing_slash = true;
    } else {
      segments.push_back(seg);
      trailing_slash = false;
    }
    if (slash == std::string::npos) break;
    start = slash + 1;
    if (start == path.size()) {
      trailing_slash = true;
      break;
    }
  }
  std::string out;
  for (const auto& s : segments) out += "/" + s;
  if (trailing_slash || out.empty()) out += "/";
  return out;
}

}  // namespace

int DefaultPortOf(const std::string& scheme) {
  if (scheme == "http" || scheme == "ws") return 80;
  if (scheme == "https" || scheme == "wss") return 443;
  if (scheme == "ftp") return 21;
  // No parsed port equals -1, so a scheme without a known default keeps its explicit port.
  return -1;
}

bool ParseUrl(const std::string& input, ParsedUrl& parts) {
  std::string url = input;
  // Trim C0 controls and spaces; drop tabs and newlines inside.
  size_t b = 0, e = url.size();
  while (b < e && static_cast<unsigned char>(url[b]) <= 0x20) ++b;
  while (e > b && static_cast<unsigned char>(url[e - 1]) <= 0x20) --e;
  url = url.substr(b, e - b);
  url.erase(std::remove_if(url.begin(), url.end(),
                           [](char c) { return c == '\t' || c == '\n' || c == '\r'; }),
            url.end());

  // The first colon ends the scheme, so "localhost:80" parses as scheme "localhost" with path
  // "80".
  size_t colon = url.find(':');
  if (colon == std::string::npos || colon == 0) return false;
  if (!isalpha(static_cast<unsigned char>(url[0]))) return false;
  for (size_t k = 1; k < colon; ++k) {
    const char c = url[k];
    if (!isalnum(static_cast<unsigned char>(c)) && c != '+' && c != '-' && c != '.') return false;
  }
  const std::string scheme = ToLowerASCII(url.substr(0, colon));
  std::string rest = url.substr(colon + 1);

  std::string username, password, host, port, path, query, fragment;
  bool has_fragment = false, has_query = false;
  // The fragment goes first, because a '?', '/' or '@' inside it must not be taken for a separator
  // below.
  const size_t hash = rest.find('#');
  if (hash != std::string::npos) {
    fragment = rest.substr(hash + 1);
    has_fragment = true;
    rest.erase(hash);
  }

  const bool hierarchical = rest.compare(0, 2, "//") == 0 || rest.compare(0, 2, "\\\\") == 0;
  if (hierarchical) {
    // Must come before the search for the authority's end, so that a backslash ends the host just
    // as a slash does.
    for (char& c : rest) {
      if (c == '\\') c = '/';
    }
    rest.erase(0, 2);
    size_t auth_end = rest.find_first_of("/?");
    std::string authority = rest.substr(0, auth_end);
    rest = auth_end == std::string::npos ? std::string() : rest.substr(auth_end);
    // The last '@' separates the user info, so "a@b@h" has host "h". Within the user info the
    // first ':' counts, which lets a password contain colons.
    const size_t at = authority.rfind('@');
    if (at != std::string::npos) {
      std::string userinfo = authority.substr(0, at);
      authority.erase(0, at + 1);
      const size_t uc = userinfo.find(':');
      username = userinfo.substr(0, uc);
      if (uc != std::string::npos) password = userinfo.substr(uc + 1);
    }
    std::string hostport = authority;
    if (!hostport.empty() && hostport[0] == '[') {
      const size_t close = hostport.find(']');
      if (close == std::string::npos) return false;
      host = hostport.substr(0, close + 1);
      std::string after = hostport.substr(close + 1);
      if (!after.empty()) {
        if (after[0] != ':') return false;
        port = after.substr(1);
      }
    } else {
      const size_t pc = hostport.rfind(':');
      host = hostport.substr(0, pc);
      if (pc != std::string::npos) port = hostport.substr(pc + 1);
    }
    host = ToLowerASCII(host);
    // A ':' is the port's separator: one left in a host would make two parsers disagree on
    // where the host ends. Only an IPv6 address in brackets holds colons.
    const bool bracketed = !host.empty() && host[0] == '[';
    if (bracketed) {
      // The closing bracket is the host's last character here, so dropping two characters leaves
      // the address. The host is already lower case, hence only a-f in the set.
      const std::string address = host.substr(1, host.size() - 2);
      if (address.empty() || address.find_first_not_of("0123456789abcdef:.") != std::string::npos)
        return false;
    }
    for (unsigned char c : host) {
      if (c <= 0x20 || c == '<' || c == '>' || c == '%' || c == '"' || c == '^' || c == '|' ||
          (!bracketed && (c == ':' || c == '[' || c == ']')))
        return false;
    }
    if (host.empty() && scheme != "file") return false;
    if (!port.empty()) {
      // The five-digit limit keeps stoi from overflowing. Going through the number also strips
      // leading zeros: "0080" becomes "80", which is then cleared for http.
      if (port.size() > 5 || !std::all_of(port.begin(), port.end(), [](char c) {
            return c >= '0' && c <= '9';
          }))
        return false;
      const int p = std::stoi(port);
      if (p > 65535) return false;
      port = std::to_string(p);
      if (p == DefaultPortOf(scheme)) port.clear();
    }
    const size_t q = rest.find('?');
    if (q != std::string::npos) {
      query = rest.substr(q + 1);
      has_query = true;
      rest.erase(q);
    }
    // With "//h?x=1" nothing is left once the query is cut off. RemoveDotSegments relies on the
    // leading '/' supplied here.
    if (rest.empty()) rest = "/";
    std::string escaped;
    AppendEscapedURLPart(rest, escaped, false);
    path = RemoveDotSegments(escaped);
  } else {
    const size_t q = rest.find('?');
    if (q != std::string::npos) {
      query = rest.substr(q + 1);
      has_query = true;
      rest.erase(q);
    }
    // Without an authority the path is opaque: it is neither escaped nor searched for dot
    // segments.
    path = rest;
  }
  std::string escaped_query;
  AppendEscapedURLPart(query, escaped_query, true);
  std::string escaped_fragment;
  for (unsigned char c : fragment) {
    if (c == ' ' || c >= 0x7F || c < 0x20) {
      static const char kHex[] = "0123456789ABCDEF";
      escaped_fragment.push_back('%');
      escaped_fragment.push_back(kHex[c >> 4]);
      escaped_fragment.push_back(kHex[c & 0xF]);
    } else {
      escaped_fragment.push_back(static_cast<char>(c));
    }
  }

  std::string spec = scheme + ":";
  std::string origin;
  if (hierarchical) {
    spec += "//";
    if (!username.empty() || !password.empty()) {
      spec += username;
      if (!password.empty()) spec += ":" + password;
      spec += "@";
    }
    spec += host;
    if (!port.empty()) spec += ":" + port;
    origin = scheme + "://" + host + (port.empty() ? "" : ":" + port) + "/";
  }
  spec += path;
  // The flag, not the text, decides: a bare trailing "?" stays in the spec although the query is
  // empty. The same goes for "#".
  if (has_query) spec += "?" + escaped_query;
  if (has_fragment) spec += "#" + escaped_fragment;

  // The output is first touched here, so a rejected URL leaves the caller's parts as they were.
  parts = ParsedUrl();
  parts.hierarchical = hierarchical;
  parts.spec = spec;
  parts.scheme = scheme;
  parts.username = username;
  parts.password = password;
  parts.host = host;
  parts.port = port;
  parts.origin = origin;
  parts.path = path;
  parts.query = escaped_query;
  parts.fragment = escaped_fragment;
  return true;
}

// Empty for a URL that fails to parse or has no host, such as a data URL. Unlike parts.origin, the
// result has no trailing slash.
std::string UrlOrigin(const std::string& url) {
  ParsedUrl parts;
  if (!ParseUrl(url, parts) || parts.host.empty()) return std::string();
  return parts.scheme + "://" + parts.host + (parts.port.empty() ? "" : ":" + parts.port);
}

}  // namespace cefengine
