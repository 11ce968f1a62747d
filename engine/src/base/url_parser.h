// The engine's one URL parser: CefParseURL, the loading path, scheme handler lookup, the origin
// whitelist and the page runtime's origin checks all see a URL the same way.
#ifndef CEF_SRC_BASE_URL_PARSER_H_
#define CEF_SRC_BASE_URL_PARSER_H_

#include <string>

namespace cefengine {

struct ParsedUrl {
  std::string spec;      // the canonical URL
  std::string scheme;    // lower case, without ':'
  std::string username;
  std::string password;
  std::string host;      // lower case; "[...]" for an IPv6 address
  std::string port;      // empty when not given or the scheme's default
  std::string origin;    // "scheme://host[:port]/"; empty without "//"
  std::string path;      // dot segments removed, escaped
  std::string query;     // without '?'
  std::string fragment;  // without '#'
  bool hierarchical = false;  // "scheme://..."
};

// False for what is not a URL: no valid scheme; after "//", an empty host (except for file), a
// host holding ':' outside brackets or bytes no host may hold, a port that is not a number up
// to 65535.
bool ParseUrl(const std::string& url, ParsedUrl& parts);

// "scheme://host[:port]" in lower case, the scheme's default port left out; empty for a URL
// that does not parse or has no host. Two URLs are of the same origin when this is equal and
// not empty.
std::string UrlOrigin(const std::string& url);

int DefaultPortOf(const std::string& scheme);

}  // namespace cefengine

#endif  // CEF_SRC_BASE_URL_PARSER_H_
