// Base64, URI escaping, MIME types and URL parsing.
#include <string>

#include "gtest/gtest.h"
#include "include/cef_parser.h"
#include "src/base/url_parser.h"

namespace {

// Checks the base64, URI, MIME and URL helpers against fixed inputs and their expected results.
// Base64 and MIME cases are tables of structs that a parameterised test reads through GetParam,
// while the URL tests check the parts field by field and then compare the public parser with the
// engine's own. Failure shows as a null value, false or an empty string, depending on the helper.
// The raw base64 input is a std::string so that it can hold zero bytes.
struct Base64Case {
  std::string raw;
  const char* encoded;
};

class Base64RoundTrip : public ::testing::TestWithParam<Base64Case> {};

TEST_P(Base64RoundTrip, EncodesAndDecodes) {
  const Base64Case& c = GetParam();
  EXPECT_EQ(CefBase64Encode(c.raw.data(), c.raw.size()).ToString(), c.encoded);
  // Empty input is only checked for encoding, because decoding an empty string yields null, as the
  // test for invalid input expects.
  if (c.raw.empty()) return;
  CefRefPtr<CefBinaryValue> b = CefBase64Decode(c.encoded);
  ASSERT_TRUE(b);
  std::string out(b->GetSize(), '\0');
  b->GetData(out.data(), out.size(), 0);
  EXPECT_EQ(out, c.raw);
}

// One, two and three bytes cover both padding lengths and none. The last case gives its length
// explicitly, as its leading zero byte would otherwise end the string; its bits 000000 001111
// 111111 111110 map to A, P, / and +.
INSTANTIATE_TEST_SUITE_P(Cases, Base64RoundTrip,
                         ::testing::Values(Base64Case{"", ""}, Base64Case{"f", "Zg=="},
                                           Base64Case{"fo", "Zm8="}, Base64Case{"foo", "Zm9v"},
                                           Base64Case{"foob", "Zm9vYg=="},
                                           Base64Case{std::string("\0\xFF\xFE", 3), "AP/+"}));

TEST(ParserUtilTest, Base64DecodeRejectsInvalid) {
  EXPECT_FALSE(CefBase64Decode("Zm9v!"));
  // A single character carries six bits, too few for one byte.
  EXPECT_FALSE(CefBase64Decode("Z"));
  EXPECT_FALSE(CefBase64Decode(""));
}

// The second argument of CefURIEncode picks + over %20 for a space. When decoding, an escape is
// only undone if its flag is given: %20 stays as it is without UU_SPACES.
TEST(ParserUtilTest, UriEncodeDecode) {
  EXPECT_EQ(CefURIEncode("a b&c/\xC3\xA9", false).ToString(), "a%20b%26c%2F%C3%A9");
  EXPECT_EQ(CefURIEncode("a b", true).ToString(), "a+b");
  EXPECT_EQ(CefURIDecode("a%20b%2Fc%C3%A9", true,
                         UU_SPACES | UU_PATH_SEPARATORS | UU_NORMAL)
                .ToString(),
            "a b/c\xC3\xA9");
  EXPECT_EQ(CefURIDecode("a%20b", true, UU_NORMAL).ToString(), "a%20b");
  EXPECT_EQ(CefURIDecode("a+b", true, UU_REPLACE_PLUS_WITH_SPACE).ToString(), "a b");
  EXPECT_EQ(CefURIDecode("%41", true, UU_NONE).ToString(), "%41");
}

struct MimeCase {
  const char* ext;
  const char* mime;
};

class MimeTypes : public ::testing::TestWithParam<MimeCase> {};

TEST_P(MimeTypes, KnownExtensions) {
  EXPECT_EQ(CefGetMimeType(GetParam().ext).ToString(), GetParam().mime) << GetParam().ext;
}

// HTM shows that case is ignored. An unknown or empty extension gives an empty string, not a
// default type.
INSTANTIATE_TEST_SUITE_P(
    Cases, MimeTypes,
    ::testing::Values(MimeCase{"html", "text/html"}, MimeCase{"HTM", "text/html"},
                      MimeCase{"js", "application/javascript"}, MimeCase{"css", "text/css"},
                      MimeCase{"png", "image/png"}, MimeCase{"jpg", "image/jpeg"},
                      MimeCase{"jpeg", "image/jpeg"}, MimeCase{"gif", "image/gif"},
                      MimeCase{"svg", "image/svg+xml"}, MimeCase{"json", "application/json"},
                      MimeCase{"txt", "text/plain"}, MimeCase{"woff", "application/font-woff"},
                      MimeCase{"ttf", "font/ttf"}, MimeCase{"ico", "image/x-icon"},
                      MimeCase{"xml", "text/xml"}, MimeCase{"unknownext", ""}, MimeCase{"", ""}));

TEST(ParserUtilTest, ParseUrl) {
  // Reused for all the parses below, so a successful parse must also clear what the one before it
  // set, such as the port 8080 and later the host.
  CefURLParts p;
  // Scheme and host are lower-cased, user and password are not. In the path "." vanishes and
  // "b/.." cancels out, leaving /a/c. The origin omits the credentials, the spec keeps them.
  ASSERT_TRUE(CefParseURL("HTTP://User:Pw@Example.COM:8080/a/./b/../c?q=1#frag", p));
  EXPECT_EQ(p.scheme.ToString(), "http");
  EXPECT_EQ(p.username.ToString(), "User");
  EXPECT_EQ(p.password.ToString(), "Pw");
  EXPECT_EQ(p.host.ToString(), "example.com");
  EXPECT_EQ(p.port.ToString(), "8080");
  EXPECT_EQ(p.path.ToString(), "/a/c");
  EXPECT_EQ(p.query.ToString(), "q=1");
  EXPECT_EQ(p.fragment.ToString(), "frag");
  EXPECT_EQ(p.origin.ToString(), "http://example.com:8080/");
  EXPECT_EQ(p.spec.ToString(), "http://User:Pw@example.com:8080/a/c?q=1#frag");

  // 443 is the default for https and is dropped, and a missing path becomes "/".
  ASSERT_TRUE(CefParseURL("https://host:443", p));
  EXPECT_EQ(p.port.ToString(), "");
  EXPECT_EQ(p.path.ToString(), "/");
  EXPECT_EQ(p.spec.ToString(), "https://host/");

  ASSERT_TRUE(CefParseURL("korvan://launcher/launcher.html", p));
  EXPECT_EQ(p.scheme.ToString(), "korvan");
  EXPECT_EQ(p.host.ToString(), "launcher");
  EXPECT_EQ(p.path.ToString(), "/launcher.html");
  EXPECT_EQ(p.origin.ToString(), "korvan://launcher/");

  // Without "//" there is no host, and what follows the colon is the path.
  ASSERT_TRUE(CefParseURL("about:blank", p));
  EXPECT_EQ(p.path.ToString(), "blank");
  EXPECT_TRUE(p.host.empty());

  // Refused in turn for having no scheme, no host, a port above 65535, and no text at all.
  EXPECT_FALSE(CefParseURL("not a url", p));
  EXPECT_FALSE(CefParseURL("http://", p));
  EXPECT_FALSE(CefParseURL("http://h:99999/", p));
  EXPECT_FALSE(CefParseURL("", p));
}

// Every part of the engine sees a URL's host and origin the same way: one parser, one origin.
TEST(ParserUtilTest, OneOriginForEveryUrl) {
  // Origins here have no trailing slash, unlike CefURLParts::origin above. An empty one does not
  // by itself mean failure: about:blank and file URLs parse and still have none.
  const struct {
    const char* url;
    bool parses;
    const char* origin;
  } cases[] = {
      {"korvan://launcher/launcher.html", true, "korvan://launcher"},
      {"HTTP://User@Example.COM:81/a?b", true, "http://example.com:81"},
      {"http://example.com:80/", true, "http://example.com"},
      {"https://[::1]:8443/x", true, "https://[::1]:8443"},
      {"about:blank", true, ""},
      {"file:///tmp/a", true, ""},
      {"not a url", false, ""},
      {"http://", false, ""},
      // A colon left in the host would end it at a different place for each reader.
      {"http://a:b:80/", false, ""},
      {"http://a:b/", false, ""},
      {"http://a]b/", false, ""},
      {"http://[zz]/", false, ""},
      {"http://[]/", false, ""},
  };
  for (const auto& c : cases) {
    CefURLParts parts;
    EXPECT_EQ(c.parses, CefParseURL(c.url, parts)) << c.url;
    EXPECT_EQ(c.origin, cefengine::UrlOrigin(c.url)) << c.url;
    cefengine::ParsedUrl parsed;
    EXPECT_EQ(c.parses, cefengine::ParseUrl(c.url, parsed)) << c.url;
  }
}

TEST(ParserUtilTest, CreateUrl) {
  CefURLParts p;
  p.scheme = "http";
  p.host = "localhost";
  p.port = "81";
  // Given without a leading slash, which CefCreateURL adds between port and path.
  p.path = "x/y";
  p.query = "a=b";
  CefString url;
  ASSERT_TRUE(CefCreateURL(p, url));
  EXPECT_EQ(url.ToString(), "http://localhost:81/x/y?a=b");
  CefURLParts empty;
  EXPECT_FALSE(CefCreateURL(empty, url));
}

}  // namespace
