/*
 * Checks three pieces around page loading on their own, with no browser running: the HTML shown
 * for a failed load, the filter that picks which links open outside the launcher, and the scheme
 * factory when no client handler exists. The first two are plain functions compared with expected
 * text, while the factory is called on a test engine's IO thread.
 */
#include <string>
#include <vector>

#include <boost/optional/optional_io.hpp>
#include <gtest/gtest.h>

#include "include/cef_request.h"
#include "include/test/cef_test_support.h"
#include "shared/ui/ClientHandler.h"
#include "shared/ui/ExternalLink.h"
#include "shared/ui/KorvanSchemeHandlerFactory.h"
#include "shared/ui/LoadErrorPage.h"

namespace {

TEST(LoadErrorPageTest, NamesTheUrlTheErrorAndItsCode) {
  EXPECT_EQ(LoadErrorPage("http://127.0.0.1:1/", "ERR_CONNECTION_REFUSED", -102),
            "<html><body bgcolor=\"white\"><h2>Failed to load URL http://127.0.0.1:1/ with error "
            "ERR_CONNECTION_REFUSED (-102).</h2></body></html>");
}

// URL and error text both end up inside HTML, so the markup characters in them must come out as
// entities; a script tag in the address must not survive as a tag.
TEST(LoadErrorPageTest, ShowsMarkupInTheUrlAndTextAsText) {
  const std::string page =
      LoadErrorPage("korvan://launcher/<script>a&b\"</script>", "<b>bad</b>", -6);
  EXPECT_NE(page.find("korvan://launcher/&lt;script&gt;a&amp;b&quot;&lt;/script&gt;"),
            std::string::npos)
      << page;
  EXPECT_NE(page.find("&lt;b&gt;bad&lt;/b&gt; (-6)"), std::string::npos) << page;
  EXPECT_EQ(page.find("<script>"), std::string::npos);
}

// The address to open outside, or none when the link must not leave the launcher.
struct LinkCase {
  std::string url;
  boost::optional<std::string> opened;
};

// Just http and https pass, in any letter case. What comes back is the normalised address: the
// host in lower case, a slash for an empty path and a space as %20.
TEST(ExternalLinkTest, OnlyWebLinksLeaveTheLauncher) {
  const std::vector<LinkCase> cases = {
      {"https://tessarion.net/news", std::string("https://tessarion.net/news")},
      {"http://Example.COM", std::string("http://example.com/")},
      {"HTTPS://example.com/a b", std::string("https://example.com/a%20b")},
      {"korvan://launcher/launcher.html", boost::none},
      {"file:///etc/passwd", boost::none},
      {"javascript:alert(1)", boost::none},
      {"mailto:someone@example.com", boost::none},
      {"ftp://example.com/", boost::none},
      {"smb://host/share", boost::none},
      {"about:blank", boost::none},
      {"", boost::none},
      {"not a url", boost::none},
      {"/relative/path", boost::none},
  };
  for (const LinkCase& c : cases) EXPECT_EQ(ExternalWebLink(c.url), c.opened) << c.url;
}

TEST(KorvanSchemeHandlerFactoryTest, AnswersNothingWhileThereIsNoClientHandler) {
  // The case depends on this: a client handler left by another test would make the factory's
  // answer meaningless here.
  ASSERT_EQ(ClientHandler::GetInstance(), nullptr);
  cefengine::ScopedTestEngineThreads threads;
  CefRefPtr<CefSchemeHandlerFactory> factory = new KorvanSchemeHandlerFactory();
  CefRefPtr<CefRequest> request = CefRequest::Create();
  request->SetURL("korvan://launcher/launcher.html");
  // Starts as true, so the final check passes just when Create has run and returned null.
  bool answered = true;
  ASSERT_TRUE(threads.RunAndWait(TID_IO, [&] {
    answered = factory->Create(nullptr, nullptr, "korvan", request) != nullptr;
  }));
  EXPECT_FALSE(answered);
}

}  // namespace
