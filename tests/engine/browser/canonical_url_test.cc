// URLs of standard schemes reach handlers and providers in the form a browser gives them.
#include <gtest/gtest.h>

#include "src/resources/scheme_registrar_impl.h"
#include "src/resources/url_parts.h"

namespace {

class CanonicalUrlTest : public ::testing::Test {
 protected:
  // The two schemes differ in the first flag alone, which decides whether CanonicalUrl rewrites
  // their URLs. The registrations outlast the registrar object, so TearDown has to clear them.
  void SetUp() override {
    CefRefPtr<cefengine::SchemeRegistrarImpl> registrar = new cefengine::SchemeRegistrarImpl();
    registrar->AddCustomScheme("pages", true, false, false);
    registrar->AddCustomScheme("opaque", false, false, false);
  }
  void TearDown() override { cefengine::ClearCustomSchemes(); }
};

// Canonical form here means a lower-case scheme and host, a path of at least "/", and
// percent-encoded spaces, angle brackets and non-ASCII bytes: the two UTF-8 bytes C3 BC become
// %C3%BC. Upper case in the path and user name stays, and an existing %20 is not encoded again.
TEST_F(CanonicalUrlTest, StandardSchemesAreCanonicalAndOthersLeftAlone) {
  const struct {
    const char* url;
    const char* expected;
  } cases[] = {
      {"pages://launcher", "pages://launcher/"},
      {"PAGES://Launcher/Launcher.HTML", "pages://launcher/Launcher.HTML"},
      {"pages://launcher/my file.html", "pages://launcher/my%20file.html"},
      {"pages://launcher/a%20b.html", "pages://launcher/a%20b.html"},
      {"pages://launcher/log.html#!/log?token=3", "pages://launcher/log.html#!/log?token=3"},
      {"pages://launcher?x=<1>", "pages://launcher/?x=%3C1%3E"},
      {"pages://launcher/gr\xc3\xbc\xc3\x9f", "pages://launcher/gr%C3%BC%C3%9F"},
      {"http://User@Example.COM:8080/Path", "http://User@example.com:8080/Path"},
      {"https://example.com", "https://example.com/"},
      {"opaque://Host/a b", "opaque://Host/a b"},
      {"about:blank", "about:blank"},
      {"data:text/html,<b>x</b>", "data:text/html,<b>x</b>"},
      {"not a url", "not a url"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.expected, cefengine::CanonicalUrl(c.url)) << c.url;
}

}  // namespace
