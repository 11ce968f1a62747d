/*
 * Accepts a link only after CEF has parsed it, and returns the parser's own spec rather than the
 * caller's text.
 */
#include "shared/ui/ExternalLink.h"

#include "include/cef_parser.h"

boost::optional<std::string> ExternalWebLink(const std::string& url) {
  CefURLParts parts;
  if (!CefParseURL(url, parts)) return boost::none;
  const std::string scheme = parts.scheme.ToString();
  if (scheme != "http" && scheme != "https") return boost::none;
  if (parts.host.empty()) return boost::none;
  return parts.spec.ToString();
}
