// What the page runtime reads from an HTML document: its title and its scripts in order.
#ifndef CEF_SRC_RENDERER_PAGE_HTML_H_
#define CEF_SRC_RENDERER_PAGE_HTML_H_

#include <optional>
#include <string>
#include <vector>

namespace cefengine {

struct PageScript {
  std::string src;   // as written in the attribute; empty for an inline script
  std::string code;  // inline scripts only
  int line = 1;      // of the code's first character in the document
};

struct PageHtml {
  std::optional<std::string> title;
  std::vector<PageScript> scripts;

  // Scripts of other types than JavaScript (templates, data blocks) are left out.
  static PageHtml Parse(const std::string& html);
};

}  // namespace cefengine

#endif  // CEF_SRC_RENDERER_PAGE_HTML_H_
