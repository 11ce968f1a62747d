/*
 * Builds a small HTML error page by joining fixed markup with the escaped URL, the escaped error
 * text and the numeric code.
 */
#include "shared/ui/LoadErrorPage.h"

namespace {

// Each input character is handled once and the output is not scanned again, so a<b&c gives
// a&lt;b&amp;c.
std::string EscapeHtml(const std::string& text) {
  std::string escaped;
  escaped.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '&':
        escaped += "&amp;";
        break;
      case '<':
        escaped += "&lt;";
        break;
      case '>':
        escaped += "&gt;";
        break;
      case '"':
        escaped += "&quot;";
        break;
      default:
        escaped += c;
    }
  }
  return escaped;
}

}  // namespace

std::string LoadErrorPage(const std::string& failedUrl, const std::string& errorText,
                          int errorCode) {
  return "<html><body bgcolor=\"white\"><h2>Failed to load URL " + EscapeHtml(failedUrl) +
         " with error " + EscapeHtml(errorText) + " (" + std::to_string(errorCode) +
         ").</h2></body></html>";
}
