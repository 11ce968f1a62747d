// The rest of cef_parser.h: base64, URI escaping, MIME types and URL parsing.
#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>
#include <vector>

#include "include/cef_parser.h"

namespace {

const char kBase64Chars[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

int Base64Value(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

bool Base64DecodeBytes(const std::string& in, std::string& out) {
  out.clear();
  size_t len = in.size();
  size_t pad = 0;
  while (len > 0 && in[len - 1] == '=' && pad < 2) {
    --len;
    ++pad;
  }
  if (pad && (len + pad) % 4 != 0) return false;
  if (len % 4 == 1) return false;
  unsigned buffer = 0;
  int bits = 0;
  for (size_t k = 0; k < len; ++k) {
    const int v = Base64Value(in[k]);
    if (v < 0) return false;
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

// --- URLs ---

int DefaultPort(const std::string& scheme) {
  if (scheme == "http" || scheme == "ws") return 80;
  if (scheme == "https" || scheme == "wss") return 443;
  if (scheme == "ftp") return 21;
  return -1;
}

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
    const bool is_dotdot = seg == ".." || lower == ".%2e" || lower == "%2e." || lower == "%2e%2e";
    if (is_dot) {
      trailing_slash = true;
    } else if (is_dotdot) {
      if (!segments.empty()) segments.pop_back();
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

bool ParseURLString(std::string url, CefURLParts& parts) {
  // Trim C0 controls and spaces; drop tabs and newlines inside.
  size_t b = 0, e = url.size();
  while (b < e && static_cast<unsigned char>(url[b]) <= 0x20) ++b;
  while (e > b && static_cast<unsigned char>(url[e - 1]) <= 0x20) --e;
  url = url.substr(b, e - b);
  url.erase(std::remove_if(url.begin(), url.end(),
                           [](char c) { return c == '\t' || c == '\n' || c == '\r'; }),
            url.end());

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
  const size_t hash = rest.find('#');
  if (hash != std::string::npos) {
    fragment = rest.substr(hash + 1);
    has_fragment = true;
    rest.erase(hash);
  }

  const bool hierarchical = rest.compare(0, 2, "//") == 0 || rest.compare(0, 2, "\\\\") == 0;
  if (hierarchical) {
    for (char& c : rest) {
      if (c == '\\') c = '/';
    }
    rest.erase(0, 2);
    size_t auth_end = rest.find_first_of("/?");
    std::string authority = rest.substr(0, auth_end);
    rest = auth_end == std::string::npos ? std::string() : rest.substr(auth_end);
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
    for (unsigned char c : host) {
      if (c <= 0x20 || c == '<' || c == '>' || c == '%' || c == '"' || c == '^' || c == '|')
        return false;
    }
    if (host.empty() && scheme != "file") return false;
    if (!port.empty()) {
      if (port.size() > 5 || !std::all_of(port.begin(), port.end(), [](char c) {
            return c >= '0' && c <= '9';
          }))
        return false;
      const int p = std::stoi(port);
      if (p > 65535) return false;
      port = std::to_string(p);
      if (p == DefaultPort(scheme)) port.clear();
    }
    const size_t q = rest.find('?');
    if (q != std::string::npos) {
      query = rest.substr(q + 1);
      has_query = true;
      rest.erase(q);
    }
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
  if (has_query) spec += "?" + escaped_query;
  if (has_fragment) spec += "#" + escaped_fragment;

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

}  // namespace

CefString CefBase64Encode(const void* data, size_t data_size) {
  const unsigned char* p = static_cast<const unsigned char*>(data);
  std::string out;
  if (!p) return CefString();
  out.reserve((data_size + 2) / 3 * 4);
  size_t k = 0;
  for (; k + 2 < data_size; k += 3) {
    const unsigned v = (p[k] << 16) | (p[k + 1] << 8) | p[k + 2];
    out.push_back(kBase64Chars[(v >> 18) & 63]);
    out.push_back(kBase64Chars[(v >> 12) & 63]);
    out.push_back(kBase64Chars[(v >> 6) & 63]);
    out.push_back(kBase64Chars[v & 63]);
  }
  if (k + 1 == data_size) {
    const unsigned v = p[k] << 16;
    out.push_back(kBase64Chars[(v >> 18) & 63]);
    out.push_back(kBase64Chars[(v >> 12) & 63]);
    out += "==";
  } else if (k + 2 == data_size) {
    const unsigned v = (p[k] << 16) | (p[k + 1] << 8);
    out.push_back(kBase64Chars[(v >> 18) & 63]);
    out.push_back(kBase64Chars[(v >> 12) & 63]);
    out.push_back(kBase64Chars[(v >> 6) & 63]);
    out.push_back('=');
  }
  return out;
}

CefRefPtr<CefBinaryValue> CefBase64Decode(const CefString& data) {
  std::string out;
  if (data.empty() || !Base64DecodeBytes(data.ToString(), out) || out.empty()) return nullptr;
  return CefBinaryValue::Create(out.data(), out.size());
}

CefString CefURIEncode(const CefString& text, bool use_plus) {
  static const char kHex[] = "0123456789ABCDEF";
  const std::string in = text.ToString();
  std::string out;
  for (unsigned char c : in) {
    if (c != 0 && (isalnum(c) || strchr("-_.!~*'()", c) != nullptr)) {
      out.push_back(static_cast<char>(c));
      continue;
    }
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
      if (c == '+' && (rule & UU_REPLACE_PLUS_WITH_SPACE)) {
        out.push_back(' ');
        continue;
      }
      if (c == '%' && k + 2 < in.size() && HexValue(in[k + 1]) >= 0 &&
          HexValue(in[k + 2]) >= 0) {
        const unsigned char v =
            static_cast<unsigned char>(HexValue(in[k + 1]) * 16 + HexValue(in[k + 2]));
        bool unescape = true;
        if (v == ' ' && !(rule & UU_SPACES)) unescape = false;
        if ((v == '/' || v == '\\') && !(rule & UU_PATH_SEPARATORS)) unescape = false;
        if (strchr("#:<>%&;=?@[]^`{|}+", v) != nullptr && v != 0 &&
            !(rule & UU_URL_SPECIAL_CHARS_EXCEPT_PATH_SEPARATORS))
          unescape = false;
        if ((v < 0x20 || v == 0x7F) && !(rule & UU_SPOOFING_AND_CONTROL_CHARS)) unescape = false;
        if (unescape) {
          out.push_back(static_cast<char>(v));
          k += 2;
          continue;
        }
      }
      out.push_back(c);
    }
  }
  if (convert_to_utf8) return CefString(out);
  std::u16string latin1;
  for (unsigned char c : out) latin1.push_back(c);
  return CefString(latin1);
}

CefString CefGetMimeType(const CefString& extension) {
  std::string ext = ToLowerASCII(extension.ToString());
  if (!ext.empty() && ext[0] == '.') ext.erase(0, 1);
  for (const auto& entry : kMimeTypes) {
    if (ext == entry.extension) return entry.mime_type;
  }
  return CefString();
}

void CefGetExtensionsForMimeType(const CefString& mime_type, std::vector<CefString>& extensions) {
  const std::string mime = ToLowerASCII(mime_type.ToString());
  for (const auto& entry : kMimeTypes) {
    if (mime == entry.mime_type) extensions.push_back(entry.extension);
  }
}

bool CefParseURL(const CefString& url, CefURLParts& parts) {
  return ParseURLString(url.ToString(), parts);
}

bool CefCreateURL(const CefURLParts& parts, CefString& url) {
  std::string s;
  if (!parts.spec.empty()) {
    s = parts.spec.ToString();
  } else {
    if (parts.scheme.empty()) return false;
    s = parts.scheme.ToString() + ":";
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
      if (path.empty() || path[0] != '/') path = "/" + path;
      s += path;
    } else {
      s += parts.path.ToString();
    }
    if (!parts.query.empty()) s += "?" + parts.query.ToString();
    if (!parts.fragment.empty()) s += "#" + parts.fragment.ToString();
  }
  CefURLParts parsed;
  if (!ParseURLString(s, parsed)) return false;
  url = parsed.spec;
  return true;
}
