/*
 * Resolves references against a base URL by plain string work. Resolve splits both URLs into
 * parts, picks each target part from the reference or the base, normalizes a path taken from the
 * reference, and joins the result again. Nothing is decoded, checked for validity or changed in
 * case. The query and fragment keep their leading delimiter, so an empty string means absent and
 * joining is simple concatenation.
 */
#include "src/renderer/page_url.h"

#include <algorithm>
#include <cctype>
#include <vector>

namespace cefengine {

namespace {

struct UrlParts {
  std::string scheme;      // without ':'
  bool has_authority = false;
  std::string authority;   // without '//'
  std::string path;
  std::string query;       // with '?' when present
  std::string fragment;    // with '#' when present
};

UrlParts Split(const std::string& url) {
  UrlParts parts;
  std::string rest = url;
  // The fragment is cut first because a '?' after '#' belongs to it: "a#b?c" has the path "a", the
  // fragment "#b?c" and no query.
  size_t hash = rest.find('#');
  if (hash != std::string::npos) {
    parts.fragment = rest.substr(hash);
    rest.resize(hash);
  }
  size_t question = rest.find('?');
  if (question != std::string::npos) {
    parts.query = rest.substr(question);
    rest.resize(question);
  }
  if (PageUrl::HasScheme(rest)) {
    size_t colon = rest.find(':');
    parts.scheme = rest.substr(0, colon);
    rest = rest.substr(colon + 1);
  }
  if (rest.compare(0, 2, "//") == 0) {
    parts.has_authority = true;
    size_t slash = rest.find('/', 2);
    // For "//host/a" the slash is at 6, so the authority is the 4 characters from 2, "host", and
    // the path is "/a".
    parts.authority = rest.substr(2, slash == std::string::npos ? std::string::npos : slash - 2);
    rest = slash == std::string::npos ? std::string() : rest.substr(slash);
  }
  parts.path = rest;
  return parts;
}

std::string RemoveDotSegments(const std::string& path) {
  std::vector<std::string> output;
  size_t start = 0;
  bool absolute = !path.empty() && path[0] == '/';
  if (absolute) start = 1;
  std::string segment;
  bool trailing_slash = false;
  // The bound includes path.size() so that the empty segment after a final slash is kept: "/a/"
  // gives "a" and "", which join back to "/a/".
  while (start <= path.size()) {
    size_t slash = path.find('/', start);
    segment = path.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
    bool last = slash == std::string::npos;
    if (segment == "..") {
      // A ".." with nothing left to remove is dropped, so "/../a" becomes "/a". As the last
      // segment it leaves a directory: "/a/b/.." becomes "/a/".
      if (!output.empty()) output.pop_back();
      trailing_slash = true;
    } else if (segment == ".") {
      trailing_slash = true;
    } else {
      output.push_back(segment);
      trailing_slash = false;
    }
    if (last) break;
    start = slash + 1;
  }
  std::string result = absolute ? "/" : "";
  for (size_t i = 0; i < output.size(); ++i) {
    if (i) result += '/';
    result += output[i];
  }
  if (trailing_slash && !result.empty() && result.back() != '/') result += '/';
  return result;
}

std::string Join(const UrlParts& parts) {
  std::string url = parts.scheme + ":";
  if (parts.has_authority) url += "//" + parts.authority;
  return url + parts.path + parts.query + parts.fragment;
}

}  // namespace

// The ':' must come before any character a scheme cannot hold, so "a/b:c" has no scheme, while
// "localhost:80" counts as having one.
bool PageUrl::HasScheme(const std::string& url) {
  if (url.empty() || !std::isalpha(static_cast<unsigned char>(url[0]))) return false;
  for (char c : url) {
    if (c == ':') return true;
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '+' && c != '-' && c != '.') {
      return false;
    }
  }
  return false;
}

std::string PageUrl::Resolve(const std::string& base, const std::string& reference) {
  // An absolute reference comes back exactly as written, with its dot segments.
  if (HasScheme(reference)) return reference;
  UrlParts b = Split(base);
  UrlParts r = Split(reference);
  UrlParts target;
  target.scheme = b.scheme;
  if (r.has_authority) {
    target.has_authority = true;
    target.authority = r.authority;
    target.path = RemoveDotSegments(r.path);
    target.query = r.query;
  } else {
    target.has_authority = b.has_authority;
    target.authority = b.authority;
    if (r.path.empty()) {
      target.path = b.path;
      target.query = r.query.empty() ? b.query : r.query;
    } else {
      if (r.path[0] == '/') {
        target.path = RemoveDotSegments(r.path);
      } else {
        std::string merged;
        if (b.has_authority && b.path.empty()) {
          merged = "/" + r.path;
        } else {
          size_t slash = b.path.rfind('/');
          // The last segment of the base path is replaced: "c" against "/a/b" keeps "/a/" and
          // gives "/a/c".
          merged = (slash == std::string::npos ? std::string() : b.path.substr(0, slash + 1)) +
                   r.path;
        }
        target.path = RemoveDotSegments(merged);
      }
      target.query = r.query;
    }
  }
  target.fragment = r.fragment;
  return Join(target);
}

std::string PageUrl::WithoutFragment(const std::string& url) {
  size_t hash = url.find('#');
  return hash == std::string::npos ? url : url.substr(0, hash);
}

}  // namespace cefengine
