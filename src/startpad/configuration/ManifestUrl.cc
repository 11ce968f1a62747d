/*
 * Chooses the manifest's URL and judges whether a URL may be used for it. The choice does not
 * include the judgement, so a value from the environment still has to go through `isAllowed`. That
 * check works on the parts libcurl parses out, not on the raw text.
 */
#include "startpad/configuration/ManifestUrl.h"

#include <arpa/inet.h>
#include <curl/curl.h>

#include <cstdlib>
#include <memory>

#include <boost/algorithm/string/predicate.hpp>

namespace {

constexpr char kManifestUrlVariable[] = "TESSARION_MANIFEST_URL";

struct UrlDeleter {
  void operator()(CURLU* url) const { curl_url_cleanup(url); }
};
struct TextDeleter {
  void operator()(char* text) const { curl_free(text); }
};

// The text is copied into the returned string before its owner frees it with `curl_free`. A part
// the URL lacks comes back empty.
std::string UrlPart(CURLU* url, CURLUPart part) {
  char* raw = nullptr;
  if (curl_url_get(url, part, &raw, 0) != CURLUE_OK || !raw)
    return "";
  std::unique_ptr<char, TextDeleter> text(raw);
  return text.get();
}

// Loopback is "localhost", 127.0.0.0/8 and ::1 (curl keeps IPv6 hosts in brackets).
bool IsLoopbackHost(std::string host) {
  if (boost::iequals(host, "localhost"))
    return true;
  if (host.size() > 2 && host.front() == '[' && host.back() == ']') {
    // `inet_pton` does not take brackets: "[::1]" has 5 characters, so the 3 from index 1 give
    // "::1".
    host = host.substr(1, host.size() - 2);
    in6_addr address6{};
    return inet_pton(AF_INET6, host.c_str(), &address6) == 1 &&
           IN6_IS_ADDR_LOOPBACK(&address6);
  }
  in_addr address4{};
  return inet_pton(AF_INET, host.c_str(), &address4) == 1 &&
         (ntohl(address4.s_addr) >> 24) == 127;
}

}  // namespace

std::string ManifestUrl::fromEnvironment(const std::string& shipped) {
  const char* value = std::getenv(kManifestUrlVariable);
  return value && *value ? value : shipped;
}

bool ManifestUrl::isAllowed(const std::string& url) {
  std::unique_ptr<CURLU, UrlDeleter> parsed(curl_url());
  // With no flags set, libcurl refuses a URL without a scheme instead of guessing one.
  if (!parsed || curl_url_set(parsed.get(), CURLUPART_URL, url.c_str(), 0) != CURLUE_OK)
    return false;
  const std::string scheme = UrlPart(parsed.get(), CURLUPART_SCHEME);
  const std::string host = UrlPart(parsed.get(), CURLUPART_HOST);
  // Tested before the scheme, so that https without a host is refused too.
  if (host.empty())
    return false;
  if (boost::iequals(scheme, "https"))
    return true;
  return boost::iequals(scheme, "http") && IsLoopbackHost(host);
}
