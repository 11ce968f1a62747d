// The rest of cef_parser.h: base64, URI escaping, MIME types and URL parsing.
#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>
#include <vector>

#include "include/cef_parser.h"
#include "src/base/url_parser.h"

namespace {

// The position of a character is the six-bit value it stands for, so Base64Value has to stay the
// exact inverse of this order.
const char kBase64Chars[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Gives -1 for a character outside the alphabet, '=' and whitespace included, which makes
// Base64DecodeBytes reject input with line breaks.
int Base64Value(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

// Gathers six bits per character and emits a byte once eight are there. "TWE=" gives 19, 22, 4:
// after two characters the 12 bits yield 77 ('M') with 4 left over, and the third makes 10 bits,
// yielding 97 ('a'). On false, out may already hold the bytes decoded before the bad character.
bool Base64DecodeBytes(const std::string& in, std::string& out) {
  out.clear();
  size_t len = in.size();
  size_t pad = 0;
  // At most two '=' are stripped. A third stays in the body and fails the alphabet lookup.
  while (len > 0 && in[len - 1] == '=' && pad < 2) {
    --len;
    ++pad;
  }
  // Padding is optional, but if present it must complete a group of four: "TQ==" and "TQ" both
  // pass, "TQ=" does not.
  if (pad && (len + pad) % 4 != 0) return false;
  // A single leftover character carries six bits, too few for a byte.
  if (len % 4 == 1) return false;
  unsigned buffer = 0;
  int bits = 0;
  for (size_t k = 0; k < len; ++k) {
    const int v = Base64Value(in[k]);
    if (v < 0) return false;
    // Bits already emitted are never cleared. They move up and fall off the top of the unsigned
    // value, and the 0xFF mask below hides the rest.
    buffer = (buffer << 6) | static_cast<unsigned>(v);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      out.push_back(static_cast<char>((buffer >> bits) & 0xFF));
    }
  }
  return true;
}

std::string ToLowerASCII(std::string s) {
  // The cast to unsigned char is needed because tolower is undefined for negative values other
  // than EOF.
  for (char& c : s) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
  return s;
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

struct MimeEntry {
  const char* extension;
  const char* mime_type;
};

// Extensions and types must be written in lower case, since both lookups lower the caller's text
// and then compare exactly. Row order is visible too: CefGetExtensionsForMimeType returns html,
// htm, shtml for text/html in that order.
const MimeEntry kMimeTypes[] = {
    {"html", "text/html"},
    {"htm", "text/html"},
    {"shtml", "text/html"},
    {"xhtml", "application/xhtml+xml"},
    {"xht", "application/xhtml+xml"},
    {"js", "application/javascript"},
    {"mjs", "application/javascript"},
    {"css", "text/css"},
    {"json", "application/json"},
    {"map", "application/json"},
    {"txt", "text/plain"},
    {"text", "text/plain"},
    {"log", "text/plain"},
    {"md", "text/markdown"},
    {"csv", "text/csv"},
    {"xml", "text/xml"},
    {"xsl", "text/xml"},
    {"xsd", "text/xml"},
    {"png", "image/png"},
    {"jpg", "image/jpeg"},
    {"jpeg", "image/jpeg"},
    {"jpe", "image/jpeg"},
    {"jfif", "image/jpeg"},
    {"gif", "image/gif"},
    {"bmp", "image/bmp"},
    {"webp", "image/webp"},
    {"svg", "image/svg+xml"},
    {"svgz", "image/svg+xml"},
    {"ico", "image/x-icon"},
    {"icns", "image/x-icns"},
    {"tif", "image/tiff"},
    {"tiff", "image/tiff"},
    {"woff", "application/font-woff"},
    {"woff2", "font/woff2"},
    {"ttf", "font/ttf"},
    {"otf", "font/otf"},
    {"eot", "application/vnd.ms-fontobject"},
    {"mp3", "audio/mpeg"},
    {"ogg", "audio/ogg"},
    {"oga", "audio/ogg"},
    {"wav", "audio/wav"},
    {"flac", "audio/flac"},
    {"m4a", "audio/x-m4a"},
    {"mp4", "video/mp4"},
    {"m4v", "video/mp4"},
    {"ogv", "video/ogg"},
    {"webm", "video/webm"},
    {"pdf", "application/pdf"},
    {"zip", "application/zip"},
    {"gz", "application/gzip"},
    {"tgz", "application/gzip"},
    {"jar", "application/java-archive"},
    {"wasm", "application/wasm"},
    {"swf", "application/x-shockwave-flash"},
    {"bin", "application/octet-stream"},
    {"exe", "application/octet-stream"},
    {"rss", "application/rss+xml"},
    {"crx", "application/x-chrome-extension"},
    {"mht", "multipart/related"},
    {"mhtml", "multipart/related"},
};

}  // namespace

// Packs three bytes into 24 bits and writes them as four characters: "Man" becomes 19, 22, 5, 46,
// which is "TWFu". A null pointer gives an empty string whatever the size.
CefString CefBase64Encode(const void* data, size_t data_size) {
  const unsigned char* p = static_cast<const unsigned char*>(data);
  std::string out;
  if (!p) return CefString();
  // Rounds up to whole groups, so 4 bytes reserve (4 + 2) / 3 * 4 = 8 characters.
  out.reserve((data_size + 2) / 3 * 4);
  size_t k = 0;
  // Written as k + 2 < data_size because data_size - 2 would wrap around for sizes 0 and 1.
  for (; k + 2 < data_size; k += 3) {
    const unsigned v = (p[k] << 16) | (p[k + 1] << 8) | p[k + 2];
    out.push_back(kBase64Chars[(v >> 18) & 63]);
    out.push_back(kBase64Chars[(v >> 12) & 63]);
    out.push_back(kBase64Chars[(v >> 6) & 63]);
    out.push_back(kBase64Chars[v & 63]);
  }
  // One byte left: its 8 bits are filled with zeros to 12, giving two characters and two '=', so
  // "M" becomes "TQ==". When the size is a multiple of three neither branch runs.
  if (k + 1 == data_size) {
    const unsigned v = p[k] << 16;
    out.push_back(kBase64Chars[(v >> 18) & 63]);
    out.push_back(kBase64Chars[(v >> 12) & 63]);
    out += "==";
  } else if (k + 2 == data_size) {
    // Two bytes left make 16 bits, filled to 18: three characters and one '='.
    const unsigned v = (p[k] << 16) | (p[k + 1] << 8);
    out.push_back(kBase64Chars[(v >> 18) & 63]);
    out.push_back(kBase64Chars[(v >> 12) & 63]);
    out.push_back(kBase64Chars[(v >> 6) & 63]);
    out.push_back('=');
  }
  return out;
}

// Empty and malformed input both give null, so a caller can't tell them apart.
CefRefPtr<CefBinaryValue> CefBase64Decode(const CefString& data) {
  std::string out;
  if (data.empty() || !Base64DecodeBytes(data.ToString(), out) || out.empty()) return nullptr;
  return CefBinaryValue::Create(out.data(), out.size());
}

// Escapes byte by byte, so a character outside ASCII becomes several escapes: é is C3 A9 in UTF-8
// and comes out as "%C3%A9".
CefString CefURIEncode(const CefString& text, bool use_plus) {
  static const char kHex[] = "0123456789ABCDEF";
  const std::string in = text.ToString();
  std::string out;
  for (unsigned char c : in) {
    // strchr also matches the terminating zero, so without the c != 0 test a zero byte would pass
    // unescaped instead of becoming "%00".
    if (c != 0 && (isalnum(c) || strchr("-_.!~*'()", c) != nullptr)) {
      out.push_back(static_cast<char>(c));
      continue;
    }
    // A literal '+' in the input is escaped to "%2B", which keeps it distinct from a space written
    // as '+'.
    if (c == ' ' && use_plus) {
      out.push_back('+');
      continue;
    }
    out.push_back('%');
    out.push_back(kHex[c >> 4]);
    out.push_back(kHex[c & 0xF]);
  }
  return out;
}

// Each bit of the rule permits one class of characters to be unescaped, and an escape that isn't
// permitted stays in the text as written. With UU_NONE nothing is replaced, not even '+'.
CefString CefURIDecode(const CefString& text, bool convert_to_utf8,
                       cef_uri_unescape_rule_t unescape_rule) {
  const std::string in = text.ToString();
  const int rule = static_cast<int>(unescape_rule);
  std::string out;
  if (rule == UU_NONE) {
    out = in;
  } else {
    for (size_t k = 0; k < in.size(); ++k) {
      const char c = in[k];
      // Applies to a literal '+' only. One that comes from "%2B" is handled below and never turns
      // into a space.
      if (c == '+' && (rule & UU_REPLACE_PLUS_WITH_SPACE)) {
        out.push_back(' ');
        continue;
      }
      // The length test comes first so that a '%' near the end doesn't read past the string. A
      // truncated or non-hex escape is copied as plain text.
      if (c == '%' && k + 2 < in.size() && HexValue(in[k + 1]) >= 0 &&
          HexValue(in[k + 2]) >= 0) {
        const unsigned char v =
            static_cast<unsigned char>(HexValue(in[k + 1]) * 16 + HexValue(in[k + 2]));
        // Allowed unless a test below objects. Letters, digits and bytes from 0x80 up meet no
        // objection, so they are decoded under every rule but UU_NONE.
        bool unescape = true;
        if (v == ' ' && !(rule & UU_SPACES)) unescape = false;
        if ((v == '/' || v == '\\') && !(rule & UU_PATH_SEPARATORS)) unescape = false;
        // The v != 0 test keeps strchr from matching its terminator; a zero byte is judged as a
        // control character instead.
        if (strchr("#:<>%&;=?@[]^`{|}+", v) != nullptr && v != 0 &&
            !(rule & UU_URL_SPECIAL_CHARS_EXCEPT_PATH_SEPARATORS))
          unescape = false;
        if ((v < 0x20 || v == 0x7F) && !(rule & UU_SPOOFING_AND_CONTROL_CHARS)) unescape = false;
        if (unescape) {
          out.push_back(static_cast<char>(v));
          // Skips the two digits, while the loop's own increment passes the '%'. Decoded output is
          // not scanned again.
          k += 2;
          continue;
        }
      }
      out.push_back(c);
    }
  }
  if (convert_to_utf8) return CefString(out);
  // Without UTF-8 conversion each byte becomes the code unit of the same value, so "%E9" gives
  // U+00E9.
  std::u16string latin1;
  for (unsigned char c : out) latin1.push_back(c);
  return CefString(latin1);
}

CefString CefGetMimeType(const CefString& extension) {
  std::string ext = ToLowerASCII(extension.ToString());
  // Only one leading dot is dropped: ".PNG" is looked up as "png". An unknown extension gives an
  // empty string.
  if (!ext.empty() && ext[0] == '.') ext.erase(0, 1);
  for (const auto& entry : kMimeTypes) {
    if (ext == entry.extension) return entry.mime_type;
  }
  return CefString();
}

// Appends without clearing the vector first. The type must match whole, so one carrying a charset
// parameter finds nothing.
void CefGetExtensionsForMimeType(const CefString& mime_type, std::vector<CefString>& extensions) {
  const std::string mime = ToLowerASCII(mime_type.ToString());
  for (const auto& entry : kMimeTypes) {
    if (mime == entry.mime_type) extensions.push_back(entry.extension);
  }
}

bool CefParseURL(const CefString& url, CefURLParts& parts) {
  cefengine::ParsedUrl parsed;
  // On failure parts keeps whatever the caller had in it.
  if (!cefengine::ParseUrl(url.ToString(), parsed)) return false;
  parts.spec = parsed.spec;
  parts.scheme = parsed.scheme;
  parts.username = parsed.username;
  parts.password = parsed.password;
  parts.host = parsed.host;
  parts.port = parsed.port;
  parts.origin = parsed.origin;
  parts.path = parsed.path;
  parts.query = parsed.query;
  parts.fragment = parsed.fragment;
  return true;
}

bool CefCreateURL(const CefURLParts& parts, CefString& url) {
  std::string s;
  if (!parts.spec.empty()) {
    s = parts.spec.ToString();
  } else {
    if (parts.scheme.empty()) return false;
    s = parts.scheme.ToString() + ":";
    // Without a host there is no "//", and the user name, password and port are left out.
    if (!parts.host.empty()) {
      s += "//";
      if (!parts.username.empty() || !parts.password.empty()) {
        s += parts.username.ToString();
        if (!parts.password.empty()) s += ":" + parts.password.ToString();
        s += "@";
      }
      s += parts.host.ToString();
      if (!parts.port.empty()) s += ":" + parts.port.ToString();
      std::string path = parts.path.ToString();
      // Without the slash a path "x" would run into the host or port before it.
      if (path.empty() || path[0] != '/') path = "/" + path;
      s += path;
    } else {
      s += parts.path.ToString();
    }
    if (!parts.query.empty()) s += "?" + parts.query.ToString();
    if (!parts.fragment.empty()) s += "#" + parts.fragment.ToString();
  }
  // Parsing checks the assembled text, and the caller receives the parser's spec rather than s. On
  // failure url is unchanged.
  cefengine::ParsedUrl parsed;
  if (!cefengine::ParseUrl(s, parsed)) return false;
  url = parsed.spec;
  return true;
}
