// The URL arithmetic of documents: resolving references against a document. Origins are the
// engine's one origin function (UrlOrigin in src/base/url_parser.h).
#ifndef CEF_SRC_RENDERER_PAGE_URL_H_
#define CEF_SRC_RENDERER_PAGE_URL_H_

#include <string>

namespace cefengine {

class PageUrl {
 public:
  // |reference| resolved against the absolute |base| (RFC 3986, section 5.2).
  static std::string Resolve(const std::string& base, const std::string& reference);
  // |url| without its "#fragment".
  static std::string WithoutFragment(const std::string& url);
  static bool HasScheme(const std::string& url);
};

}  // namespace cefengine

#endif  // CEF_SRC_RENDERER_PAGE_URL_H_
