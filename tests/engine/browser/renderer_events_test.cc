// The page runtime of a renderer raises its context and navigation events on the handler of
// the application that the child process runs, not on one the test program supplies.
#include <cstring>
#include <string>
#include <vector>

#include "EngineSessionFixture.h"
#include "include/cef_scheme.h"
#include "include/cef_stream.h"
#include "include/wrapper/cef_stream_resource_handler.h"

namespace {

const char kFirstPage[] =
    "<html><script>"
    "location.href = 'testapp://pages/cancelled.html';"
    "setTimeout(function() { location.href = 'testapp://pages/second.html'; }, 0);"
    "</script></html>";
const char kSecondPage[] = "<html><body>second</body></html>";

// The first page asks for a navigation the child cancels, then for one it lets through.
class PagesFactory : public CefSchemeHandlerFactory {
 public:
  CefRefPtr<CefResourceHandler> Create(CefRefPtr<CefBrowser>, CefRefPtr<CefFrame>,
                                       const CefString&, CefRefPtr<CefRequest> request) override {
    const bool first = request->GetURL().ToString().find("/first.html") != std::string::npos;
    const char* page = first ? kFirstPage : kSecondPage;
    return new CefStreamResourceHandler(
        "text/html", CefStreamReader::CreateForData(const_cast<char*>(page), std::strlen(page)));
  }

 private:
  IMPLEMENT_REFCOUNTING(PagesFactory);
};

}  // namespace

TEST_F(EngineSessionTest, PageRuntimeEventsReachTheChildApplicationsHandler) {
  std::vector<std::string> contexts;
  std::vector<std::string> navigations;
  app_->on_context_initialized = [&] {
    CefRegisterSchemeHandlerFactory("testapp", "pages", new PagesFactory());
    CefBrowserHost::CreateBrowser(CefWindowInfo(), client_.get(), "testapp://pages/first.html",
                                  CefBrowserSettings(), nullptr);
  };
  client_->on_message = [&](CefRefPtr<CefBrowser> browser, CefRefPtr<CefProcessMessage> message) {
    const std::string name = message->GetName();
    const std::string url = message->GetArgumentList()->GetString(0);
    if (name == "context_created") {
      contexts.push_back(url);
      if (url == "testapp://pages/second.html") browser->GetHost()->CloseBrowser(false);
    } else if (name == "before_navigation") {
      navigations.push_back(url);
    }
  };
  client_->on_before_close = [&](CefRefPtr<CefBrowser>) { CefQuitMessageLoop(); };
  Run(15000);
  EXPECT_EQ((std::vector<std::string>{"testapp://pages/first.html", "testapp://pages/second.html"}),
            contexts);
  EXPECT_EQ((std::vector<std::string>{"testapp://pages/cancelled.html",
                                      "testapp://pages/second.html"}),
            navigations);
}
