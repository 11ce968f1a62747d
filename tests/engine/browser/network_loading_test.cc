// Navigations to http reach the network when no handler answers them.
#include <boost/filesystem.hpp>
#include <fstream>

#include "EngineSessionFixture.h"
#include "support/http/TestHttpServer.h"

TEST_F(EngineSessionTest, HttpNavigationsUseTheNetworkAndReportStatusAndErrors) {
  boost::filesystem::path root = folder_ + "/site";
  boost::filesystem::create_directories(root);
  std::ofstream((root / "index.html").string()) << "<html>served</html>";
  test::TestHttpServer server(root);
  server.Start();
  test::TestHttpServer refused(root);
  uint16_t refused_port = refused.Start();
  refused.Stop();

  std::vector<std::string> urls = {server.Url("/index.html"), server.Url("/_test/status/404/Gone"),
                                   "http://127.0.0.1:" + std::to_string(refused_port) + "/x"};
  size_t step = 0;
  auto next = [&](CefRefPtr<CefBrowser> browser) {
    if (step < urls.size())
      browser->GetMainFrame()->LoadURL(urls[step++]);
    else
      browser->GetHost()->CloseBrowser(false);
  };
  app_->on_context_initialized = [&] {
    next(CefBrowserHost::CreateBrowserSync(CefWindowInfo(), client_.get(), "",
                                           CefBrowserSettings(), nullptr));
  };
  client_->on_load_end = [&](CefRefPtr<CefBrowser> browser, int) { next(browser); };
  client_->on_load_error = [&](CefRefPtr<CefBrowser> browser, int, const std::string&) {
    next(browser);
  };
  client_->on_before_close = [&](CefRefPtr<CefBrowser>) { CefQuitMessageLoop(); };
  Run();
  server.Stop();

  std::vector<std::string> outcomes;
  for (const auto& event : client_->events) {
    if (event.rfind("load_end", 0) == 0 || event.rfind("load_error", 0) == 0)
      outcomes.push_back(event.substr(0, event.find(' ')) + event.substr(event.find(' ', event.find(' ') + 1)));
  }
  EXPECT_EQ((std::vector<std::string>{"load_end 200", "load_end 404",
                                      "load_error -102 " + urls[2]}),
            outcomes);
  EXPECT_EQ(1u, server.CountRequests("/index.html"));
}
