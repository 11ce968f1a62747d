// URL parsing: every part of the engine must see one URL, one host and one origin alike.
#include <cstddef>
#include <cstdint>
#include <string>

#include "include/cef_parser.h"
#include "src/base/url_parser.h"
#include "src/renderer/page_url.h"
#include "src/resources/url_parts.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string url(reinterpret_cast<const char*>(data), size);
  cefengine::ParsedUrl parsed;
  const bool parses = cefengine::ParseUrl(url, parsed);
  CefURLParts parts;
  if (CefParseURL(url, parts) != parses) __builtin_trap();
  if (cefengine::SplitUrl(url).valid != parses) __builtin_trap();
  const std::string origin = cefengine::UrlOrigin(url);
  if (origin != cefengine::OriginOf(url)) __builtin_trap();
  if (parses) {
    // A host never holds the port's separator outside an IPv6 address's brackets.
    if (!parsed.host.empty() && parsed.host[0] != '[' &&
        parsed.host.find(':') != std::string::npos)
      __builtin_trap();
    // The canonical form reads back as itself, with the same origin.
    cefengine::ParsedUrl again;
    if (!cefengine::ParseUrl(parsed.spec, again) || again.spec != parsed.spec ||
        cefengine::UrlOrigin(parsed.spec) != origin)
      __builtin_trap();
  }
  cefengine::CanonicalUrl(url);
  cefengine::PageUrl::Resolve("korvan://launcher/a/b.html", url);
  return 0;
}
