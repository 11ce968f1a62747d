// The pieces of a URL that the loading path decides on.
#ifndef CEF_SRC_RESOURCES_URL_PARTS_H_
#define CEF_SRC_RESOURCES_URL_PARTS_H_

#include <string>

namespace cefengine {

// The pieces of a URL as the engine's URL parser (src/base/url_parser.h) sees them.
struct UrlParts {
  std::string scheme;  // lower case, without ':'
  std::string host;    // lower case
  int port = -1;       // -1 when not given or the scheme's default
  std::string path;    // canonical: escaped, dot segments removed
  bool valid = false;
};

UrlParts SplitUrl(const std::string& url);

// UrlOrigin: "scheme://host[:port]" of |url|, empty when it has no host.
std::string OriginOf(const std::string& url);

std::string ToLowerAscii(std::string text);

// |url| as the engine hands it on: for a standard scheme the scheme and host in lower case,
// "/" for an empty path, and the bytes a URL may not carry as such (spaces, quotes, angle
// brackets, controls, non-ASCII) percent-encoded. Other URLs come back unchanged.
std::string CanonicalUrl(const std::string& url);

}  // namespace cefengine

#endif  // CEF_SRC_RESOURCES_URL_PARTS_H_
