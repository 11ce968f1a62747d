// The page runtime on a render thread of its own, with the plumbing faked: documents,
// scripts, events, timers, navigation, history and requests.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/renderer/page/fake_browser.h"
#include "engine/renderer/page/fake_page_host.h"
#include "include/cef_render_process_handler.h"
#include "include/cef_v8.h"
#include "include/wrapper/cef_closure_task.h"
#include "src/renderer/page_runtime_impl.h"
#include "src/renderer/script_extensions.h"
#include "include/test/cef_test_support.h"

namespace {

using cefengine::PageDocument;
using cefengine::PageFetchResult;

// One object plays both roles: callbacks about contexts, navigation and exceptions, and the native
// half of the extension. It turns each into a line in the shared log, so the tests can check the
// order of events that come from different parts of the runtime.
class RecordingHandler : public CefRenderProcessHandler, public CefV8Handler {
 public:
  explicit RecordingHandler(EventLog* log) : log_(log) {}

  // When set, a back or forward navigation is refused by returning true from OnBeforeNavigation.
  // Navigations of other types still go ahead.
  bool cancel_back_forward = false;
  // The context and callback of the latest native call that passed a function. The tests use them
  // to call into the page later, and TearDown drops them on the render thread.
  CefRefPtr<CefV8Context> stored_context;
  CefRefPtr<CefV8Value> stored_callback;

  void OnContextCreated(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame>,
                        CefRefPtr<CefV8Context> context) override {
    contexts_.push_back(context);
    log_->Add("created:" + std::to_string(browser->GetIdentifier()));
  }
  void OnContextReleased(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame>,
                         CefRefPtr<CefV8Context> context) override {
    // The comparison is with the newest context only, so the log says "released:other" if an older
    // context is released after a newer one was created, or if none was created at all.
    bool same = !contexts_.empty() && contexts_.back()->IsSame(context);
    bool browser_ok = context->GetBrowser() && context->GetBrowser()->IsSame(browser);
    log_->Add(std::string("released:") + (same ? "same" : "other") +
              (browser_ok ? "" : ":no-browser"));
  }
  bool OnBeforeNavigation(CefRefPtr<CefBrowser>, CefRefPtr<CefFrame>,
                          CefRefPtr<CefRequest> request, NavigationType type, bool) override {
    // The navigation type is logged as its enum number: going back gives "before:2:<url>", while
    // setting location.href gives "before:5:<url>".
    log_->Add("before:" + std::to_string(type) + ":" + request->GetURL().ToString());
    return type == NAVIGATION_BACK_FORWARD && cancel_back_forward;
  }
  void OnUncaughtException(CefRefPtr<CefBrowser>, CefRefPtr<CefFrame>, CefRefPtr<CefV8Context>,
                           CefRefPtr<CefV8Exception> exception,
                           CefRefPtr<CefV8StackTrace>) override {
    // The line number is part of the logged text, which lets a test check that an inline script's
    // lines are counted from the top of the document.
    log_->Add("uncaught:" + exception->GetMessage().ToString() + ":" +
              std::to_string(exception->GetLineNumber()));
  }

  // The native side of the test extension.
  bool Execute(const CefString& name, CefRefPtr<CefV8Value>, const CefV8ValueList& arguments,
               CefRefPtr<CefV8Value>&, CefString&) override {
    // A missing or non-string first argument is logged as empty text, so GetStringValue is not
    // asked of another kind of value.
    std::string text = !arguments.empty() && arguments[0]->IsString()
                           ? arguments[0]->GetStringValue().ToString()
                           : "";
    log_->Add("native:" + name.ToString() + ":" + text);
    // Bridge.call passes both parameters on even when the page gave one, so the size is 2 in
    // either case and IsFunction makes the decision. A call without a callback therefore leaves an
    // earlier stored callback in place.
    if (arguments.size() == 2 && arguments[1]->IsFunction()) {
      stored_context = CefV8Context::GetCurrentContext();
      stored_callback = arguments[1];
    }
    return true;
  }

 private:
  EventLog* log_;
  std::vector<CefRefPtr<CefV8Context>> contexts_;
  IMPLEMENT_REFCOUNTING(RecordingHandler);
};

// Extension source that runs in a new context ahead of the page's scripts. "native function" is
// V8's extension syntax, which binds Call to the registered handler. The last line makes each run
// visible in the log as "native:Call:extension ran".
const char kExtension[] = R"(
var Bridge;
if (!Bridge) Bridge = {};
(function() {
  Bridge.call = function(text, callback) {
    native function Call(text, callback);
    return Call(text, callback);
  };
})();
Bridge.call('extension ran');
)";

// Builds a fetch result for the fake host. A status other than 200 gets the text "Not Found". The
// final URL is not set here; a test that needs a redirect fills it in afterwards.
PageFetchResult Resource(const std::string& body, int status = 200,
                         const std::string& mime = "text/html") {
  PageFetchResult result;
  result.http_status = status;
  result.status_text = status == 200 ? "OK" : "Not Found";
  result.mime_type = mime;
  result.body = body;
  return result;
}

// The runtime works on the render thread while the test body runs on another. Tests therefore hand
// work over through threads_ and wait for a log line before they check what the page did.
class PageRuntimeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Registered extensions are global state, so they are cleared before and after a test.
    // Otherwise one test's registration would still be there when the next registers the same
    // name.
    cefengine::ScriptExtensions::ResetForTesting();
    handler_ = new RecordingHandler(&log_);
    ASSERT_TRUE(CefRegisterExtension("v8/test", kExtension, handler_.get()));
    // The runtime takes ownership of the host. host_ is a borrowed pointer for setting up
    // resources and dies with runtime_.
    auto host = std::make_unique<FakePageHost>(&log_, handler_.get());
    host_ = host.get();
    runtime_ = std::make_unique<cefengine::PageRuntimeImpl>(std::move(host));
    browser_ = new FakeBrowser(7);
    // Closes the loop for navigations: the fake host passes the document it found to this
    // function, which loads it into the same browser just as Load does.
    host_->load = [this](const PageDocument& document) {
      runtime_->LoadDocument(browser_, document);
    };
  }

  void TearDown() override {
    // The runtime and the stored script handles are let go on the render thread, where they were
    // used. RunAndWait blocks, so the extensions are not reset until this is done.
    threads_.RunAndWait(TID_RENDERER, [this] {
      runtime_.reset();
      handler_->stored_callback = nullptr;
      handler_->stored_context = nullptr;
    });
    cefengine::ScriptExtensions::ResetForTesting();
  }

  // Loads a document directly, without a navigation. The body is also registered as a resource, so
  // that a later reload or step back to the same URL finds the same page.
  void Load(const std::string& url, const std::string& body) {
    host_->resources[url] = Resource(body);
    PageDocument document{url, "text/html", body, 200};
    // A failed ASSERT here leaves this helper, not the calling test. The test then fails or times
    // out on its own wait.
    ASSERT_TRUE(threads_.RunAndWait(TID_RENDERER, [&] { runtime_->LoadDocument(browser_, document); }));
  }

  // The events logged since |first|, with "console-at" lines left out.
  std::vector<std::string> EventsFrom(const std::string& first) {
    // Starts at the first match and runs to the end of the log. With the log "x", "a",
    // "console-at:u:2", "b", asking for "a" gives "a", "b"; if |first| was not logged the result
    // is empty.
    std::vector<std::string> selected;
    bool on = false;
    for (const auto& event : log_.Snapshot()) {
      if (event == first) on = true;
      // Finding the prefix at position 0 is a starts-with test.
      if (on && event.rfind("console-at:", 0) != 0) selected.push_back(event);
    }
    return selected;
  }

  bool Has(const std::string& event) { return log_.Has(event); }

  // Declared first, so the threads are started before the other members exist and are destroyed
  // after them.
  cefengine::ScopedTestEngineThreads threads_{true};
  EventLog log_;
  CefRefPtr<RecordingHandler> handler_;
  FakePageHost* host_ = nullptr;
  std::unique_ptr<cefengine::PageRuntimeImpl> runtime_;
  CefRefPtr<FakeBrowser> browser_;
};

// The external script has to block the ones after it: "b" comes between "a" and "c" although it is
// fetched. The title is trimmed and its entity decoded, so " First &amp; page " reads as "First &
// page".
TEST_F(PageRuntimeTest, DocumentRunsExtensionsScriptsAndLoadEventsInOrder) {
  // Registered before Load, because the fetch takes place while the document is loading. "b.js" is
  // resolved against the document's URL.
  host_->resources["korvan://launcher/b.js"] =
      Resource("console.log('b', typeof window.Bridge, self === window);", 200, "text/javascript");
  Load("korvan://launcher/a.html", R"(<html><head><title> First &amp; page </title>
<script>console.log('a', document.title, globalThis === window);</script>
<script src="b.js"></script>
<script type="text/ng-template">console.log('never');</script>
<!-- <script>console.log('commented');</script> -->
</head><body><script>
  document.addEventListener('DOMContentLoaded', function() { console.log('ready'); });
  window.onload = function() { console.log('load', document.readyState); };
  console.log('c');
</script></body></html>)");
  ASSERT_TRUE(log_.WaitFor("finished:200"));
  // Comparing the whole list also shows that the script with the template type and the one inside
  // the HTML comment did not run, since their output would be extra entries.
  EXPECT_EQ(EventsFrom("native:Call:extension ran"),
            (std::vector<std::string>{"native:Call:extension ran", "created:7",
                                      "title:First & page", "console:a First & page true",
                                      "fetch:korvan://launcher/b.js", "console:b object true",
                                      "console:c", "console:ready", "console:load complete",
                                      "finished:200"}));
  // The first script stands on the second line of the document, and the reported position counts
  // from the document, not from the script tag.
  EXPECT_TRUE(Has("console-at:korvan://launcher/a.html:2"));
}

TEST_F(PageRuntimeTest, ConsoleAndUncaughtExceptionsReachTheBrowserSide) {
  Load("korvan://launcher/a.html", "<script>\nconsole.warn('w', 1, {k: [2]});\n"
                                   "setTimeout(function() { throw new Error('late'); }, 0);\n"
                                   "throw new Error('boom');</script>");
  // The timer's error is the last event of interest, so once it is logged the remaining checks can
  // read the log without waiting.
  ASSERT_TRUE(log_.WaitFor("uncaught:Uncaught Error: late:3"));
  EXPECT_TRUE(Has("console:w 1 {\"k\":[2]}"));
  EXPECT_TRUE(Has("console-at:korvan://launcher/a.html:2"));
  EXPECT_TRUE(Has("console:Uncaught Error: boom"));
  EXPECT_TRUE(Has("uncaught:Uncaught Error: boom:4"));
  EXPECT_TRUE(Has("finished:200"));
}

// Any page can throw an object whose "stack" holds numbers past int's range; neither the load
// nor the renderer may end for it, whether it is thrown by a script, a listener or a timer.
TEST_F(PageRuntimeTest, ThrownStacksWithHugeNumbersAreReportedAndTheDocumentGoesOn) {
  // Of the numbers in the stack, 99999999999 is a line and 4294967296 a column, both above the
  // int32 maximum of 2147483647. The last stack line is a lone colon with no number at all. The
  // thrown value is a plain object, not an Error.
  Load("korvan://launcher/s.html", R"(<script>
    function bad(where) {
      return {message: where, stack: 'f@korvan://launcher/s.html:99999999999:1\n' +
                                     'g@korvan://launcher/s.html:1:4294967296\n:' };
    }
    document.addEventListener('DOMContentLoaded', function() { throw bad('listener'); });
    setTimeout(function() { try { throw bad('caught'); } finally { console.log('after timer'); } }, 0);
  </script><script>throw bad('script');</script><script>console.log('next script ran');</script>)");
  // The finally block logs before the exception leaves the callback, and it can do so only if the
  // listener's and the script's exceptions did not stop the document.
  ASSERT_TRUE(log_.WaitFor("console:after timer"));
  EXPECT_TRUE(Has("console:next script ran"));
  EXPECT_TRUE(Has("finished:200"));
}

// Ticks are printed apart from the one-shot timers because how they interleave with the 10 and 30
// ms timers depends on the machine. Extra setTimeout arguments reach the callback, which is how
// 'zero-a' gets its text.
TEST_F(PageRuntimeTest, TimersFireInOrderOfTimeThenOfSetting) {
  Load("korvan://launcher/t.html", R"(<script>
    var out = [];
    setTimeout(function() { out.push('30'); }, 30);
    setTimeout(function(x) { out.push(x); }, 0, 'zero-a');
    var dropped = setTimeout(function() { out.push('dropped'); }, 5);
    setTimeout(function() { out.push('10'); }, 10);
    setTimeout(function() { out.push('zero-b'); }, 0);
    clearTimeout(dropped);
    var ticks = 0;
    var interval = setInterval(function() {
      out.push('tick' + (++ticks));
      if (ticks < 3) return;
      clearInterval(interval);
      setTimeout(function() {
        console.log(out.filter(function(x) { return x.indexOf('tick') === 0; }).join());
      }, 5);
    }, 1);
    setTimeout(function() { console.log(out.filter(function(x) { return x.indexOf('tick') < 0; }).join()); }, 60);
  </script>)");
  ASSERT_TRUE(log_.WaitFor("console:zero-a,zero-b,10,30"));
  // The interval clears itself from inside its third call. The ticks are printed 5 ms later, so an
  // interval that went on would show up as a "tick4".
  ASSERT_TRUE(log_.WaitFor("console:tick1,tick2,tick3"));
}

// A delay beyond the int32 range wraps to 0 as in browsers, instead of an undefined cast.
TEST_F(PageRuntimeTest, TimersWithHugeDelaysFireAtOnce) {
  Load("korvan://launcher/t.html",
       "<script>setTimeout(function() { console.log('huge delay fired'); }, 1e20);</script>");
  ASSERT_TRUE(log_.WaitFor("console:huge delay fired"));
}

// One byte that is not UTF-8 (a Latin-1 "\xE9" in a comment) must not drop the whole script.
TEST_F(PageRuntimeTest, ScriptsWithInvalidUtf8StillRun) {
  host_->resources["korvan://launcher/latin1.js"] =
      Resource("/* caf\xE9 */ console.log('external ran');", 200, "text/javascript");
  Load("korvan://launcher/u.html",
       "<script>// caf\xE9\nconsole.log('inline ran');</script><script src=\"latin1.js\"></script>");
  // The external script comes second in the document, so its output implies that the inline script
  // has had its turn.
  ASSERT_TRUE(log_.WaitFor("console:external ran"));
  EXPECT_TRUE(Has("console:inline ran"));
}

TEST_F(PageRuntimeTest, ContextsAreReleasedOnNavigationReloadAndClose) {
  host_->resources["korvan://launcher/second.html"] = Resource("<script>console.log('second');</script>");
  // The first timer navigates away. The second belongs to the old document and must go with it
  // instead of firing in the new page.
  Load("korvan://launcher/first.html",
       "<script>setTimeout(function() { location.href = 'second.html'; }, 0);"
       "setTimeout(function() { console.log('stale timer'); }, 200);</script>");
  ASSERT_TRUE(log_.WaitFor("console:second"));
  // "console:second" is logged while the load is still in progress. Flushing lets that task end,
  // so that "finished:200" is in the log before the exact comparison.
  ASSERT_TRUE(threads_.Flush(TID_RENDERER));
  // The old context is released before the extension runs in the new one, so the two documents'
  // contexts do not overlap in this browser.
  EXPECT_EQ(EventsFrom("before:5:korvan://launcher/second.html"),
            (std::vector<std::string>{"before:5:korvan://launcher/second.html",
                                      "navigate:4:korvan://launcher/second.html",
                                      "released:same", "native:Call:extension ran", "created:7",
                                      "console:second", "finished:200"}));

  // The reload is started from native code by evaluating script in the context found by browser
  // id; 7 is the id given to the FakeBrowser in SetUp.
  threads_.RunAndWait(TID_RENDERER, [&] {
    CefRefPtr<CefV8Value> result;
    CefRefPtr<CefV8Exception> exception;
    CefRefPtr<CefV8Context> context = runtime_->ContextOf(7);
    ASSERT_TRUE(context);
    context->Eval("location.reload()", result, exception);
  });
  ASSERT_TRUE(log_.WaitFor("navigate:2:korvan://launcher/second.html"));
  ASSERT_TRUE(threads_.Flush(TID_RENDERER));
  // A single flush covers tasks already queued. The second also covers a task that one of those
  // posted in turn.
  ASSERT_TRUE(threads_.Flush(TID_RENDERER));
  threads_.RunAndWait(TID_RENDERER, [&] { runtime_->CloseDocuments(browser_); });
  auto events = EventsFrom("navigate:2:korvan://launcher/second.html");
  // Two releases are expected after the reload: the reloaded page's old context when it is
  // replaced, and the new context when the documents are closed.
  EXPECT_EQ(std::count(events.begin(), events.end(), "released:same"), 2) << ::testing::PrintToString(events);
  EXPECT_FALSE(Has("console:stale timer"));
}

TEST_F(PageRuntimeTest, HistoryBackReachesTheHandlerAsBackForward) {
  host_->resources["korvan://launcher/one.html"] = Resource("<script>console.log('one');</script>");
  Load("korvan://launcher/one.html", "<script>console.log('one');</script>");
  // The page hands a function that calls history.back() to the native side, so the test decides
  // when to go back. Two loads in one browser give a history length of 2.
  Load("korvan://launcher/two.html",
       "<script>console.log('two', history.length); Bridge.call('go', function() { history.back(); });</script>");
  ASSERT_TRUE(log_.WaitFor("console:two 2"));

  // First round: the handler is asked about the step back and refuses it, so "before" is logged
  // but "navigate" is not.
  handler_->cancel_back_forward = true;
  threads_.RunAndWait(TID_RENDERER, [&] {
    handler_->stored_context->Enter();
    handler_->stored_callback->ExecuteFunction(nullptr, {});
    handler_->stored_context->Exit();
  });
  ASSERT_TRUE(log_.WaitFor("before:2:korvan://launcher/one.html"));
  ASSERT_TRUE(threads_.Flush(TID_RENDERER));
  EXPECT_FALSE(Has("navigate:1:korvan://launcher/one.html"));

  // Second round: the step back is allowed and still leads to one.html, which shows that the
  // refused attempt did not move the position in history.
  handler_->cancel_back_forward = false;
  threads_.RunAndWait(TID_RENDERER, [&] {
    // No context is entered this time, so the callback has to find its page by the context it was
    // created in.
    handler_->stored_callback->ExecuteFunction(nullptr, {});
  });
  ASSERT_TRUE(log_.WaitFor("navigate:1:korvan://launcher/one.html"));
  ASSERT_TRUE(log_.WaitFor("console:one"));
}

// Three cases of reading: the page's own origin, another origin opened by the whitelist, and
// another origin with no entry. The page logs the URL as it was passed in, which is why the first
// result reads "data.json" and not an absolute URL.
TEST_F(PageRuntimeTest, RequestsFollowTheOriginRulesAndTheWhitelist) {
  host_->resources["korvan://versions/installed/"] = Resource("[\"1.0\"]", 200, "application/json");
  host_->resources["korvan://launcher/data.json"] = Resource("{\"a\":1}", 200, "application/json");
  host_->resources["korvan://other/secret"] = Resource("secret");
  host_->whitelist.push_back({"korvan://launcher", "korvan://versions/"});
  Load("korvan://launcher/x.html", R"(<script>
    function get(url) {
      var request = new XMLHttpRequest();
      request.onreadystatechange = function() {
        if (request.readyState === 4) {
          console.log(url, request.status, request.responseText, request.getResponseHeader('Content-Type'));
        }
      };
      request.onerror = function() { console.log('error', url); };
      request.open('GET', url);
      request.send();
    }
    get('data.json');
    get('korvan://versions/installed/');
    get('korvan://other/secret');
    try { new XMLHttpRequest().open('POST', 'data.json'); } catch (e) { console.log(e.message); }
  </script>)");
  ASSERT_TRUE(log_.WaitFor("console:data.json 200 {\"a\":1} application/json"));
  ASSERT_TRUE(log_.WaitFor("console:korvan://versions/installed/ 200 [\"1.0\"] application/json"));
  ASSERT_TRUE(log_.WaitFor("console:error korvan://other/secret"));
  // The resource exists in the fake host, so the missing "fetch" line shows that the request was
  // refused before it was sent, not after its answer came.
  EXPECT_FALSE(Has("fetch:korvan://other/secret"));
  // An unsupported method throws from open() itself, where the page can catch it, and does not
  // arrive as an error event.
  EXPECT_TRUE(Has("console:XMLHttpRequest: only GET requests are supported"));
}

// The origin rules hold for where a request ended, not only for where it started.
TEST_F(PageRuntimeTest, ARedirectedRequestIsJudgedByItsFinalUrl) {
  PageFetchResult away = Resource("secret");
  // A final URL that differs from the requested one makes the fake result look redirected. Here
  // the request starts in the page's own origin and ends in one it may not read.
  away.url = "korvan://other/secret";
  host_->resources["korvan://launcher/away"] = away;
  PageFetchResult allowed = Resource("[]", 200, "application/json");
  // The opposite case: the redirect also leaves the page's origin but ends at a whitelisted
  // address, so the body is delivered.
  allowed.url = "korvan://versions/installed/";
  host_->resources["korvan://launcher/installed"] = allowed;
  host_->whitelist.push_back({"korvan://launcher", "korvan://versions/"});
  Load("korvan://launcher/r.html", R"(<script>
    function get(url) {
      var request = new XMLHttpRequest();
      request.onload = function() { console.log('loaded', url, request.responseText); };
      request.onerror = function() { console.log('error', url); };
      request.open('GET', url);
      request.send();
    }
    get('away');
    get('installed');
  </script>)");
  ASSERT_TRUE(log_.WaitFor("console:error away"));
  ASSERT_TRUE(log_.WaitFor("console:loaded installed []"));
  EXPECT_TRUE(Has("console:XMLHttpRequest cannot load korvan://other/secret. Origin "
                  "korvan://launcher is not allowed to read it."));
  EXPECT_FALSE(Has("console:loaded away secret"));
}

// Native calls must work from either way into the page: a timer run by the runtime, and a function
// kept by the native side and called later.
TEST_F(PageRuntimeTest, PageCallsFromATimerAndFromAMessageReply) {
  Load("korvan://launcher/c.html", R"(<script>
    setTimeout(function() { Bridge.call('from timer'); }, 0);
    Bridge.call('ask', function(answer) { Bridge.call('reply ' + answer); });
  </script>)");
  ASSERT_TRUE(log_.WaitFor("native:Call:from timer"));
  // A reply message arrives as a task of its own and calls the page inside its context.
  CefPostTask(TID_RENDERER, [this] {
    handler_->stored_context->Enter();
    // The page joins the argument to its own text, so "42" comes back as "reply 42".
    handler_->stored_callback->ExecuteFunction(nullptr, {CefV8Value::CreateString("42")});
    handler_->stored_context->Exit();
  });
  ASSERT_TRUE(log_.WaitFor("native:Call:reply 42"));
}

// Setting the hash adds the leading '#' and fires hashchange without loading anything. The popup's
// relative URL is resolved against the page, and the custom scheme is split like a standard URL:
// host "launcher", path "/log.html".
TEST_F(PageRuntimeTest, TitlePopupsCloseAndSameDocumentLocations) {
  Load("korvan://launcher/log.html", R"(<script>
    document.title = 'Log';
    window.open('other.html', 'side');
    window.addEventListener('hashchange', function(e) { console.log('hash', location.hash, e.newURL); });
    location.hash = '!/log?token=5';
    console.log(location.pathname, location.host, location.protocol, location.origin);
    window.close();
  </script>)");
  ASSERT_TRUE(log_.WaitFor("finished:200"));
  EXPECT_TRUE(Has("title:Log"));
  EXPECT_TRUE(Has("popup:korvan://launcher/other.html:side"));
  EXPECT_TRUE(Has("console:hash #!/log?token=5 korvan://launcher/log.html#!/log?token=5"));
  EXPECT_TRUE(Has("console:/log.html launcher korvan: korvan://launcher"));
  EXPECT_TRUE(Has("close:7"));
  ASSERT_TRUE(threads_.Flush(TID_RENDERER));
  // No line may start with "before:", since neither the hash change nor the popup is to be offered
  // to the handler as a navigation of this page.
  for (const auto& event : log_.Snapshot()) EXPECT_EQ(event.rfind("before:", 0), std::string::npos);
}

}  // namespace
