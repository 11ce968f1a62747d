// Navigations to http reach the network when no handler answers them.
#include <boost/filesystem.hpp>
#include <fstream>

#include "EngineSessionFixture.h"
#include "support/http/TestHttpServer.h"

// Drives one browser through http navigations against local servers and compares the recorded
// client events once the message loop has ended. A navigation starts only when the one before it
// has ended or failed, so the events come in a fixed order. The first test covers a served page,
// an error status and a refused connection. The second follows the same redirect twice, allowed
// and then refused. Request counts on the servers show what really went over the network.
TEST_F(EngineSessionTest, HttpNavigationsUseTheNetworkAndReportStatusAndErrors) {
  boost::filesystem::path root = folder_ + "/site";
  boost::filesystem::create_directories(root);
  std::ofstream((root / "index.html").string()) << "<html>served</html>";
  test::TestHttpServer server(root);
  server.Start();
  // Started only to obtain a port number and then stopped, so nothing listens there and connecting
  // fails with -102, connection refused.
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
    // Created without a URL, so the first navigation is the one that next starts.
    next(CefBrowserHost::CreateBrowserSync(CefWindowInfo(), client_.get(), "",
                                           CefBrowserSettings(), nullptr));
  };
  // A 404 arrives here and not as a load error, because the server did answer. Both callbacks have
  // to advance, or the chain would stop at the first page of the other kind.
  client_->on_load_end = [&](CefRefPtr<CefBrowser> browser, int) { next(browser); };
  client_->on_load_error = [&](CefRefPtr<CefBrowser> browser, int, const std::string&) {
    next(browser);
  };
  client_->on_before_close = [&](CefRefPtr<CefBrowser>) { CefQuitMessageLoop(); };
  Run();
  server.Stop();

  std::vector<std::string> outcomes;
  for (const auto& event : client_->events) {
    // Events read "name id rest", and the id is cut out because it is not known beforehand. For
    // "load_end 1 200" the spaces are at 8 and 10, giving "load_end" + " 200".
    if (event.rfind("load_end", 0) == 0 || event.rfind("load_error", 0) == 0)
      outcomes.push_back(event.substr(0, event.find(' ')) + event.substr(event.find(' ', event.find(' ') + 1)));
  }
  EXPECT_EQ((std::vector<std::string>{"load_end 200", "load_end 404",
                                      "load_error -102 " + urls[2]}),
            outcomes);
  // A single request shows that the page was not loaded twice.
  EXPECT_EQ(1u, server.CountRequests("/index.html"));
}

// A main frame that is redirected commits where it ended: the page sees the final URL and its
// origin, and the request handler hears of the redirect and may refuse it.
TEST_F(EngineSessionTest, ARedirectedNavigationCommitsTheFinalUrl) {
  boost::filesystem::path root = folder_ + "/site";
  boost::filesystem::create_directories(root);
  // The script writes its own location into the title, so the title event tells what the page sees
  // as its URL and origin.
  std::ofstream((root / "page.html").string())
      << "<html><script>document.title = location.href + ' ' + location.origin;</script></html>";
  test::TestHttpServer first(root);
  // A second server on the same folder has another port and thus another origin, so an origin
  // taken from the redirecting server would be noticed.
  test::TestHttpServer second(root);
  first.Start();
  second.Start();
  // The URLs are built after Start, since the port is known only then.
  const std::string target = second.Url("/page.html");
  const std::string redirecting = first.Url("/_test/redirect?to=" + target);
  bool refuse_redirects = false;
  // True refuses the navigation. The first request of a load is let through in both rounds; only
  // the redirect depends on the flag.
  client_->before_browse = [&](CefRefPtr<CefRequest>, bool is_redirect) {
    return is_redirect && refuse_redirects;
  };

  int loads = 0;
  auto next = [&](CefRefPtr<CefBrowser> browser) {
    // The first load to finish turns refusal on and repeats the same URL; the second to finish,
    // here by an error, closes the browser.
    if (++loads == 1) {
      refuse_redirects = true;
      browser->GetMainFrame()->LoadURL(redirecting);
    } else {
      browser->GetHost()->CloseBrowser(false);
    }
  };
  std::string committed;
  app_->on_context_initialized = [&] {
    CefBrowserHost::CreateBrowserSync(CefWindowInfo(), client_.get(), redirecting,
                                      CefBrowserSettings(), nullptr);
  };
  client_->on_load_end = [&](CefRefPtr<CefBrowser> browser, int) {
    // Set on success only, so the refused second round leaves the URL of the first in place.
    committed = browser->GetMainFrame()->GetURL().ToString();
    next(browser);
  };
  client_->on_load_error = [&](CefRefPtr<CefBrowser> browser, int, const std::string&) {
    next(browser);
  };
  client_->on_before_close = [&](CefRefPtr<CefBrowser>) { CefQuitMessageLoop(); };
  Run();
  first.Stop();
  second.Stop();

  EXPECT_EQ(target, committed);
  const std::string origin = target.substr(0, target.find('/', std::string("http://").size()));
  std::vector<std::string> seen;
  for (const auto& event : client_->events) {
    if (event.rfind("before_browse", 0) == 0 || event.rfind("title", 0) == 0 ||
        event.rfind("load_error", 0) == 0) {
      seen.push_back(event.substr(0, event.find(' ')) +
                     event.substr(event.find(' ', event.find(' ') + 1)));
    }
  }
  // The refused round has no title, and its error names the URL the navigation began with, not the
  // redirect target.
  EXPECT_EQ((std::vector<std::string>{
                "before_browse " + redirecting + " navigation",
                "before_browse " + target + " redirect",
                "title " + target + " " + origin,
                "before_browse " + redirecting + " navigation",
                "before_browse " + target + " redirect",
                "load_error -3 " + redirecting,
            }),
            seen);
  // The refused redirect was never fetched.
  EXPECT_EQ(1u, second.CountRequests("/page.html"));
}
