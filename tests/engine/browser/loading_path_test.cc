// The loading path of a browser: scheme handler factories, the resource manager with its
// providers, unanswered and superseded navigations.
#include <atomic>
#include <functional>
#include <thread>
#include <vector>

#include "EngineSessionFixture.h"
#include "include/cef_scheme.h"
#include "include/cef_stream.h"
#include "include/wrapper/cef_helpers.h"
#include "include/wrapper/cef_stream_resource_handler.h"

namespace {

// CreateForData takes a non-const pointer, hence the cast. No status is given here; the fetch in
// the first test sees such an answer as 200 with type text/html.
CefRefPtr<CefResourceHandler> HtmlHandler(const std::string& html) {
  return new CefStreamResourceHandler(
      "text/html", CefStreamReader::CreateForData(const_cast<char*>(html.data()), html.size()));
}

// Answers "testapp" requests: the host "slow" never answers, the host "drop" lets go of its
// callback unanswered, every other host gets a page.
class TestSchemeFactory : public CefSchemeHandlerFactory {
 public:
  // The host is recognised by searching the URL for "//slow/" or "//drop/", slashes included, so a
  // path or query that merely contains the word does not match. The counter goes up before the
  // choice is made, so requests that are never answered count too.
  CefRefPtr<CefResourceHandler> Create(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame>,
                                       const CefString& scheme_name,
                                       CefRefPtr<CefRequest> request) override {
    CEF_REQUIRE_IO_THREAD();
    EXPECT_EQ("testapp", scheme_name.ToString());
    EXPECT_TRUE(browser);
    ++created;
    if (request->GetURL().ToString().find("//slow/") != std::string::npos) return new Stalled();
    if (request->GetURL().ToString().find("//drop/") != std::string::npos) return new Dropping();
    return HtmlHandler("<html>factory</html>");
  }

  // Raised on the IO thread and read by the test body, hence atomic.
  std::atomic<int> created{0};

 private:
  // Keeps its load pending for as long as the handler lives: the callback is held but never used,
  // so only a newer navigation or a close can end the load.
  class Stalled : public CefResourceHandler {
   public:
    bool ProcessRequest(CefRefPtr<CefRequest>, CefRefPtr<CefCallback> callback) override {
      callback_ = callback;  // never continued
      // True claims the request; the answer is then owed through the callback.
      return true;
    }
    void GetResponseHeaders(CefRefPtr<CefResponse>, int64&, CefString&) override {}
    bool ReadResponse(void*, int, int&, CefRefPtr<CefCallback>) override { return false; }
    void Cancel() override {}

   private:
    CefRefPtr<CefCallback> callback_;
    IMPLEMENT_REFCOUNTING(Stalled);
  };

  class Dropping : public CefResourceHandler {
   public:
    // Claims the request like Stalled but takes no reference to the callback, so nobody is left
    // who could continue it. The engine has to notice that and end the load itself.
    bool ProcessRequest(CefRefPtr<CefRequest>, CefRefPtr<CefCallback>) override { return true; }
    void GetResponseHeaders(CefRefPtr<CefResponse>, int64&, CefString&) override {}
    bool ReadResponse(void*, int, int&, CefRefPtr<CefCallback>) override { return false; }
    void Cancel() override {}

   private:
    IMPLEMENT_REFCOUNTING(Dropping);
  };

  IMPLEMENT_REFCOUNTING(TestSchemeFactory);
};

// Answers one URL from a thread of its own, and counts what it was asked.
class ThreadedProvider : public CefResourceManager::Provider {
 public:
  // The counter belongs to the test and is only pointed to, so it must outlive the provider.
  ThreadedProvider(std::string url, std::string body, std::atomic<int>* asked)
      : url_(std::move(url)), body_(std::move(body)), asked_(asked) {}

  bool OnRequest(scoped_refptr<CefResourceManager::Request> request) override {
    // Counted before the URL is compared, so the number covers requests this provider passes on as
    // well as the one it answers.
    ++*asked_;
    // False hands the request to the next provider in order.
    if (request->url() != url_) return false;
    std::string body = body_;
    // The thread is detached and may outlive this provider, so it captures its own copy of the
    // body and a reference to the request instead of `this`. Continue may therefore run after
    // OnRequest has returned, and on a thread the engine does not own.
    std::thread([request, body] { request->Continue(HtmlHandler(body)); }).detach();
    return true;
  }

 private:
  const std::string url_;
  const std::string body_;
  std::atomic<int>* asked_;
};

}  // namespace

// One browser is driven through a chain of navigations. A finished load makes the browser ask the
// renderer for its document URL; the reply is recorded and starts the next step. The step with an
// unknown scheme has no document, so its error starts the next one. The fourth document starts two
// fetches instead, and the second fetch result closes the browser, which ends the loop.
TEST_F(EngineSessionTest, NavigationsGoThroughProvidersFactoriesAndReportErrors) {
  CefRefPtr<TestSchemeFactory> factory = new TestSchemeFactory();
  std::atomic<int> low_order_asked{0};
  std::atomic<int> tie_asked{0};
  std::atomic<int> high_order_asked{0};
  std::vector<std::string> document_urls;
  std::vector<std::function<void(CefRefPtr<CefBrowser>)>> steps;
  size_t step = 0;
  // Once the steps are used up, the same call closes the browser, so callers need not know which
  // step is the last.
  auto next = [&](CefRefPtr<CefBrowser> browser) {
    if (step < steps.size())
      steps[step++](browser);
    else
      browser->GetHost()->CloseBrowser(false);
  };

  steps.push_back([&](CefRefPtr<CefBrowser> browser) {
    // The providers are registered without query and fragment and must still match, while the
    // document has to keep both in its URL.
    browser->GetMainFrame()->LoadURL("testapp://managed/page.html?query#fragment");
  });
  steps.push_back([&](CefRefPtr<CefBrowser> browser) {
    // No factory is registered for this scheme, so the load fails with -302, the network error for
    // an unknown URL scheme.
    browser->GetMainFrame()->LoadURL("nowhere://nobody/answers");
  });
  steps.push_back([&](CefRefPtr<CefBrowser> browser) {
    // The second LoadURL supersedes the first, which would otherwise stay pending for good. The
    // first then reports -3, aborted.
    browser->GetMainFrame()->LoadURL("testapp://slow/never");
    browser->GetMainFrame()->LoadURL("testapp://anyhost/after-slow.html");
  });
  steps.push_back([&](CefRefPtr<CefBrowser> browser) {
    // The page comes with the call, so the factory is not asked and its count stays as it is.
    browser->GetMainFrame()->LoadString("<html>inline</html>", "testapp://inline/");
  });
  std::vector<std::string> fetches;
  auto fetch = [](CefRefPtr<CefBrowser> browser, const std::string& url) {
    // The renderer side of the test performs the request and replies with "fetch_result".
    CefRefPtr<CefProcessMessage> message = CefProcessMessage::Create("fetch");
    message->GetArgumentList()->SetString(0, url);
    browser->SendProcessMessage(PID_RENDERER, message);
  };

  app_->on_context_initialized = [&] {
    EXPECT_TRUE(CefRegisterSchemeHandlerFactory("testapp", "", factory.get()));
    client_->resource_manager = new CefResourceManager();
    // The providers are added in the order 20, 10, 10, so being asked by order number and being
    // asked in the order of adding give different results. They must be in place before the
    // browser is created, because its first navigation already passes through them.
    client_->resource_manager->AddProvider(
        new ThreadedProvider("testapp://managed/page.html", "high", &high_order_asked), 20, "");
    client_->resource_manager->AddProvider(
        new ThreadedProvider("testapp://managed/page.html", "low", &low_order_asked), 10, "");
    client_->resource_manager->AddProvider(
        new ThreadedProvider("testapp://managed/page.html", "tie", &tie_asked), 10, "");
    CefBrowserHost::CreateBrowser(CefWindowInfo(), client_.get(), "testapp://anyhost/start.html",
                                  CefBrowserSettings(), nullptr);
  };
  client_->on_load_end = [&](CefRefPtr<CefBrowser> browser, int) {
    // The URL is asked of the renderer, so the list shows what the page itself believes and not
    // only what the browser side recorded.
    browser->SendProcessMessage(PID_RENDERER, CefProcessMessage::Create("document"));
  };
  client_->on_load_error = [&](CefRefPtr<CefBrowser> browser, int error, const std::string&) {
    // An aborted load was replaced by another that will report for itself. Advancing here too
    // would run two steps for one navigation.
    if (error != ERR_ABORTED) next(browser);
  };
  client_->on_message = [&](CefRefPtr<CefBrowser> browser, CefRefPtr<CefProcessMessage> message) {
    CefRefPtr<CefListValue> args = message->GetArgumentList();
    if (message->GetName() == "fetch_result") {
      // Joins error, status, type and body with spaces. A failed fetch has an empty type and body,
      // which is why its expected text "-302 0  " ends in two spaces.
      fetches.push_back(std::to_string(args->GetInt(0)) + " " + std::to_string(args->GetInt(1)) +
                        " " + args->GetString(2).ToString() + " " + args->GetString(3).ToString());
      if (fetches.size() == 1) fetch(browser, "nowhere://x/data");
      // No step is left by now, so this closes the browser.
      if (fetches.size() == 2) next(browser);
      return;
    }
    if (message->GetName() != "document_url") return;
    document_urls.push_back(args->GetString(0));
    if (document_urls.size() == 4) {
      // Requests of the page take the same path as navigations.
      fetch(browser, "testapp://anyhost/data.json");
      return;
    }
    next(browser);
  };
  client_->on_before_close = [&](CefRefPtr<CefBrowser>) { CefQuitMessageLoop(); };

  Run();

  EXPECT_EQ((std::vector<std::string>{"testapp://anyhost/start.html",
                                      "testapp://managed/page.html?query#fragment",
                                      "testapp://anyhost/after-slow.html", "testapp://inline/"}),
            document_urls);
  // The lowest order first, and of equal orders the one added first.
  EXPECT_GT(low_order_asked, 1);
  // The low provider answers one request, the managed page, and passes on the rest. If it was
  // asked n times, the tied one was asked n - 1 times. That one never sees its URL and answers
  // nothing, so the high provider is asked just as often.
  EXPECT_EQ(tie_asked, low_order_asked - 1);
  EXPECT_EQ(high_order_asked, tie_asked);
  auto has = [&](const std::string& event) {
    return std::find(client_->events.begin(), client_->events.end(), event) !=
           client_->events.end();
  };
  EXPECT_TRUE(std::any_of(client_->events.begin(), client_->events.end(), [](const std::string& e) {
    // The browser id stands between the name and the code, so the start and the rest of the event
    // are matched separately.
    return e.rfind("load_error ", 0) == 0 && e.find(" -302 nowhere://nobody/answers") != std::string::npos;
  }));
  EXPECT_TRUE(std::any_of(client_->events.begin(), client_->events.end(), [](const std::string& e) {
    return e.rfind("load_error ", 0) == 0 && e.find(" -3 testapp://slow/never") != std::string::npos;
  }));
  EXPECT_FALSE(has("load_error 0"));
  EXPECT_EQ((std::vector<std::string>{"0 200 text/html <html>factory</html>", "-302 0  "}), fetches);
  // The resource manager answered its page; the factory everything else of the scheme.
  EXPECT_EQ(4, factory->created);
  // Nothing of the engine holds on to the client, not even the load that never finished.
  EXPECT_TRUE(client_->HasOneRef());
}

// A callback can be lost in two places: in the client before the load begins, and in the resource
// handler once it has been chosen. The first error starts the second case, and the second error
// closes the browser.
TEST_F(EngineSessionTest, ACallbackDroppedUnansweredEndsItsLoadInsteadOfHangingIt) {
  CefRefPtr<TestSchemeFactory> factory = new TestSchemeFactory();
  std::vector<std::string> errors;
  app_->on_context_initialized = [&] {
    CefRegisterSchemeHandlerFactory("testapp", "", factory.get());
    // The callback parameter is unnamed and not stored, so its reference ends with this call
    // although RV_CONTINUE_ASYNC says that an answer will follow. The drop URL gets RV_CONTINUE
    // and so reaches the factory.
    client_->before_resource_load = [](CefRefPtr<CefRequest> request,
                                       CefRefPtr<CefRequestCallback>) {
      // Promises an answer, then forgets the callback.
      return request->GetURL().ToString().find("//forgotten/") != std::string::npos
                 ? RV_CONTINUE_ASYNC
                 : RV_CONTINUE;
    };
    CefBrowserHost::CreateBrowser(CefWindowInfo(), client_.get(), "testapp://forgotten/a.html",
                                  CefBrowserSettings(), nullptr);
  };
  client_->on_load_error = [&](CefRefPtr<CefBrowser> browser, int error, const std::string& url) {
    errors.push_back(std::to_string(error) + " " + url);
    if (errors.size() == 1)
      browser->GetMainFrame()->LoadURL("testapp://drop/b.html");
    else
      browser->GetHost()->CloseBrowser(false);
  };
  client_->on_before_close = [&](CefRefPtr<CefBrowser>) { CefQuitMessageLoop(); };
  Run(15000);
  // Both losses look alike to the client: an aborted load, -3, with the URL that was asked for.
  EXPECT_EQ((std::vector<std::string>{"-3 testapp://forgotten/a.html", "-3 testapp://drop/b.html"}),
            errors);
}
