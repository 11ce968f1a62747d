// The script engine in real renderer child processes: a browser process with test pages
// served under korvan://test/ and korvan://launcher/, and the test child reporting its
// renderer events.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "include/cef_app.h"
#include "include/cef_client.h"
#include "include/cef_origin_whitelist.h"
#include "include/cef_scheme.h"
#include "include/cef_stream.h"
#include "include/wrapper/cef_closure_task.h"
#include "include/wrapper/cef_stream_resource_handler.h"
#include "support/renderer/RendererEventLog.h"

namespace {

// The folder comes from the TEST_SOURCE_DIR macro at compile time, so the pages load from the
// source tree whatever the working directory is.
const std::string kPages = std::string(TEST_SOURCE_DIR) + "/engine/renderer/pages/";

// Reads in binary mode so that bytes reach the renderer unchanged. A file that cannot be opened
// gives an empty string, not an error.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// Answers requests from three sources: a fixed JSON list, a fixed secret, and files under kPages.
// The test and launcher hosts share that one folder and differ just in origin, which is what the
// cross-origin checks need. Other URLs get null.
class PageFactory : public CefSchemeHandlerFactory {
 public:
  CefRefPtr<CefResourceHandler> Create(CefRefPtr<CefBrowser>, CefRefPtr<CefFrame>,
                                       const CefString&, CefRefPtr<CefRequest> request) override {
    std::string url = request->GetURL();
    std::string mime = "text/html";
    std::string body;
    if (url == "korvan://versions/installed/") {
      mime = "application/json";
      body = "[\"1.0\"]";
    } else if (url == "korvan://other/secret.txt") {
      mime = "text/plain";
      body = "secret";
    } else if (url.rfind("korvan://test/", 0) == 0 || url.rfind("korvan://launcher/", 0) == 0) {
      std::string name = url.substr(url.find('/', 9) + 1);
      if (name.find("..") != std::string::npos) return nullptr;
      // The size test comes first because size() - 3 would wrap around for a shorter name and make
      // compare throw.
      if (name.size() > 3 && name.compare(name.size() - 3, 3, ".js") == 0) mime = "text/javascript";
      body = ReadFile(kPages + name);
    } else {
      return nullptr;
    }
    // The reader is given a raw pointer and a length, so the string goes on the heap and bodies_
    // owns it until the factory dies. The vector can then grow without moving the bytes.
    auto* data = new std::string(body);
    bodies_.emplace_back(data);
    return new CefStreamResourceHandler(mime, CefStreamReader::CreateForData(data->data(), data->size()));
  }

 private:
  std::vector<std::unique_ptr<std::string>> bodies_;
  IMPLEMENT_REFCOUNTING(PageFactory);
};

// One client for every test browser; events are tagged with the browser id.
class TestClient : public CefClient, public CefDisplayHandler, public CefLifeSpanHandler {
 public:
  explicit TestClient(RendererEventLog* log) : log_(log) {}

  CefRefPtr<CefDisplayHandler> GetDisplayHandler() override { return this; }
  CefRefPtr<CefLifeSpanHandler> GetLifeSpanHandler() override { return this; }

  // Turns console output into log events the scenarios wait for; returning true keeps the message
  // out of the default console handling.
  bool OnConsoleMessage(CefRefPtr<CefBrowser>, const CefString& message, const CefString&,
                        int) override {
    log_->Add("console:" + message.ToString());
    return true;
  }
  // Returning true cancels the popup, so a page that opens one leaves a log entry and no extra
  // browser in browsers_.
  bool OnBeforePopup(CefRefPtr<CefBrowser>, CefRefPtr<CefFrame>, const CefString& target_url,
                     const CefString&, WindowOpenDisposition, bool, const CefPopupFeatures&,
                     CefWindowInfo&, CefRefPtr<CefClient>&, CefBrowserSettings&, bool*) override {
    log_->Add("popup:" + target_url.ToString());
    return true;
  }
  // Runs on the UI thread while the driver thread reads the list, hence the lock. Appending keeps
  // creation order, which the navigation scenario uses to find its browser by index.
  void OnAfterCreated(CefRefPtr<CefBrowser> browser) override {
    std::lock_guard<std::mutex> hold(lock_);
    browsers_.push_back(browser);
  }
  bool OnProcessMessageReceived(CefRefPtr<CefBrowser> browser, CefProcessId,
                                CefRefPtr<CefProcessMessage> message) override {
    std::string event = message->GetName().ToString();
    CefRefPtr<CefListValue> args = message->GetArgumentList();
    for (size_t i = 0; i < args->GetSize(); ++i) {
      switch (args->GetType(i)) {
        case VTYPE_STRING: event += "|" + args->GetString(i).ToString(); break;
        case VTYPE_INT: event += "|" + std::to_string(args->GetInt(i)); break;
        case VTYPE_BOOL: event += std::string("|") + (args->GetBool(i) ? "true" : "false"); break;
        default: event += "|?"; break;
      }
    }
    log_->Add(event);
    // The answer is sent after the question is logged, so the log holds "ask" ahead of whatever
    // the answer leads to.
    if (event == "ask") {
      CefRefPtr<CefProcessMessage> answer = CefProcessMessage::Create("answer");
      answer->GetArgumentList()->SetString(0, "42");
      browser->SendProcessMessage(PID_RENDERER, answer);
    }
    return true;
  }

  // Returns null for an index not yet filled. The caller gets its own reference, so the browser
  // object outlives a later Forget.
  CefRefPtr<CefBrowser> Browser(size_t index) {
    std::lock_guard<std::mutex> hold(lock_);
    return index < browsers_.size() ? browsers_[index] : nullptr;
  }
  size_t BrowserCount() {
    std::lock_guard<std::mutex> hold(lock_);
    return browsers_.size();
  }
  // Drops the references held here; CEF wants browser objects released before CefShutdown.
  void Forget() {
    std::lock_guard<std::mutex> hold(lock_);
    browsers_.clear();
  }

 private:
  RendererEventLog* log_;
  std::mutex lock_;
  std::vector<CefRefPtr<CefBrowser>> browsers_;
  IMPLEMENT_REFCOUNTING(TestClient);
};

class TestApp : public CefApp, public CefBrowserProcessHandler {
 public:
  explicit TestApp(RendererEventLog* log) : log_(log) {}
  CefRefPtr<CefBrowserProcessHandler> GetBrowserProcessHandler() override { return this; }
  void OnRegisterCustomSchemes(CefRefPtr<CefSchemeRegistrar> registrar) override {
    registrar->AddCustomScheme("korvan", true, false, false);
  }
  void OnContextInitialized() override {
    // Registration comes before "initialized" is logged, because the driver opens its first page
    // as soon as it sees that event.
    CefRegisterSchemeHandlerFactory("korvan", "", new PageFactory());
    // As the launcher's pages have it: they may read the installed versions, nothing else.
    CefAddCrossOriginWhitelistEntry("korvan://launcher", "korvan", "versions", true);
    log_->Add("initialized");
  }

 private:
  RendererEventLog* log_;
  IMPLEMENT_REFCOUNTING(TestApp);
};

// Polls for up to 2000 sleeps of 10 ms, about 20 seconds. The condition runs once more at the end,
// even after it has held, so it must be repeatable.
bool WaitUntil(const std::function<bool()>& condition) {
  for (int i = 0; i < 2000 && !condition(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return condition();
}

// Browser creation belongs on the UI thread and the scenarios run on another, so the call is
// posted. On return the browser may not exist yet; callers that need it wait for BrowserCount to
// grow.
void Open(CefRefPtr<TestClient> client, const std::string& url) {
  CefPostTask(TID_UI, [client, url] {
    CefBrowserHost::CreateBrowser(CefWindowInfo(), client.get(), url, CefBrowserSettings(), nullptr);
  });
}

// The optional fill runs at once, before the message is sent, so it may capture locals by
// reference.
void SendToRenderer(CefRefPtr<CefBrowser> browser, const std::string& name,
                    std::function<void(CefRefPtr<CefListValue>)> fill = nullptr) {
  CefRefPtr<CefProcessMessage> message = CefProcessMessage::Create(name);
  if (fill) fill(message->GetArgumentList());
  browser->SendProcessMessage(PID_RENDERER, message);
}

// Every scenario runs in one engine session: the engine starts once per process.
void RunScenarios(RendererEventLog& log, CefRefPtr<TestClient> client) {
  ASSERT_TRUE(log.WaitFor("initialized"));

  {
    SCOPED_TRACE("values");
    Open(client, "korvan://test/values.html");
    // The values sit at conversion edges: 4294967295 is the largest 32-bit unsigned number and
    // does not fit an int, -0 would lose its sign as an int, and the four bytes are U+1F600, which
    // takes two UTF-16 units in a script string.
    ASSERT_TRUE(log.WaitFor(
        "record|null|bool:true|int:7|uint:4294967295|double:2.5|double:-0|string:a\xF0\x9F\x98\x80"
        "|array:[int:1,array:[int:2,object:{x=int:3}]]|object:{b=object:{c=string:d}}"
        "|function:named|undefined"));
    // 128512 is 0x1F600, the code point of the character in the previous record.
    ASSERT_TRUE(log.WaitFor(
        "record|bool:true|bool:true|int:-5|uint:4294967295|double:2.5|bool:true|int:3|int:128512"
        "|int:1|string:x|bool:true"));
    ASSERT_TRUE(log.WaitFor("record|bool:true"));
  }
  {
    SCOPED_TRACE("page runtime");
    Open(client, "korvan://launcher/page.html");
    ASSERT_TRUE(log.WaitFor("console:external script ran before the inline one"));
    ASSERT_TRUE(log.WaitFor("console:hello from page 42"));
    ASSERT_TRUE(log.WaitFor("record|string:from timer"));
    ASSERT_TRUE(log.WaitFor("record|string:reply 42"));
    ASSERT_TRUE(log.WaitFor("console:xhr korvan://versions/installed/ 200 [\"1.0\"]"));
    // PageFactory does serve this file, so the refusal comes from the origin check: the whitelist
    // entry covers the versions host alone.
    ASSERT_TRUE(log.WaitFor("console:xhr korvan://other/secret.txt refused"));
    ASSERT_TRUE(log.WaitFor("console:timers zero,10,30"));
  }
  {
    SCOPED_TRACE("navigation");
    // Browsers from earlier scenarios are still listed, so the count taken before Open is the
    // index the new one will get.
    size_t before = client->BrowserCount();
    Open(client, "korvan://test/first.html");
    ASSERT_TRUE(log.WaitFor("console:second reloaded, history 2"));
    auto events = log.From("context_created|korvan://test/first.html");
    std::vector<std::string> lifecycle;
    // Console and other events can fall between these, so the comparison keeps just the context
    // and navigation ones.
    for (const auto& e : events) {
      if (e.rfind("context_", 0) == 0 || e.rfind("before_navigation", 0) == 0) lifecycle.push_back(e);
    }
    ASSERT_TRUE(WaitUntil([&] { return client->BrowserCount() > before; }));
    std::string id = std::to_string(client->Browser(before)->GetIdentifier());
    // Pins the order of a page change: the navigation is announced, the old context is released,
    // then the new one is created. The number is 5 for the move to the second page and 3 for its
    // reload; the step back below reports 2.
    EXPECT_EQ(lifecycle, (std::vector<std::string>{
                             "context_created|korvan://test/first.html",
                             "before_navigation|5|korvan://test/second.html",
                             "context_released|korvan://test/first.html|true|" + id,
                             "context_created|korvan://test/second.html",
                             "before_navigation|3|korvan://test/second.html",
                             "context_released|korvan://test/second.html|true|" + id,
                             "context_created|korvan://test/second.html"}));

    CefRefPtr<CefBrowser> browser = client->Browser(before);
    // The flag has to arrive before the script that goes back, and messages to one renderer keep
    // their order.
    SendToRenderer(browser, "cancel_back_forward", [](CefRefPtr<CefListValue> a) { a->SetBool(0, true); });
    SendToRenderer(browser, "eval", [](CefRefPtr<CefListValue> a) { a->SetString(0, "history.back()"); });
    ASSERT_TRUE(log.WaitFor("before_navigation|2|korvan://test/first.html"));
    // A fresh eval shows that the page still runs script, and its output marks a point in the log
    // by which a wrongly released context would have had time to appear.
    SendToRenderer(browser, "eval", [](CefRefPtr<CefListValue> a) { a->SetString(0, "console.log('still second')"); });
    ASSERT_TRUE(log.WaitFor("console:still second"));
    // The cancelled step left the second page in place.
    for (const auto& e : log.From("before_navigation|2|korvan://test/first.html")) {
      EXPECT_NE(e.rfind("context_released", 0), 0u) << e;
    }
    SendToRenderer(browser, "cancel_back_forward", [](CefRefPtr<CefListValue> a) { a->SetBool(0, false); });
    SendToRenderer(browser, "eval", [](CefRefPtr<CefListValue> a) { a->SetString(0, "history.back()"); });
    // The same event was logged when the page first loaded, so the count covers the part of the
    // log that starts at the back step.
    ASSERT_TRUE(WaitUntil([&] {
      auto after = log.From("before_navigation|2|korvan://test/first.html");
      return std::count(after.begin(), after.end(), "context_created|korvan://test/first.html") > 0;
    }));
  }
  // Looks over the whole session for nested deliveries and uncaught exceptions, and prints the
  // full log if it finds one.
  EXPECT_FALSE([&] {
    for (const auto& e : log.Snapshot()) {
      if (e.rfind("nested_delivery", 0) == 0 || e.rfind("uncaught", 0) == 0) return true;
    }
    return false;
  }()) << ::testing::PrintToString(log.Snapshot());
}

// CefRunMessageLoop blocks the main thread, so the scenarios, which wait on events, run on a
// second thread. The log is declared first because the app and the client keep raw pointers to it.
TEST(RendererChildTest, ScriptEngineInRealRendererProcesses) {
  RendererEventLog log;
  CefRefPtr<TestApp> app = new TestApp(&log);
  CefRefPtr<TestClient> client = new TestClient(&log);
  CefSettings settings;
  settings.no_sandbox = true;
  // Child processes start from this program; without it CEF would launch the test binary again for
  // them.
  settings.browser_subprocess_path = RENDERER_TEST_CHILD;
  settings.log_severity = LOGSEVERITY_WARNING;
  char program[] = "tests_engine_renderer_child";
  char* argv[] = {program, nullptr};
  CefMainArgs args(1, argv);
  ASSERT_TRUE(CefInitialize(args, settings, app.get(), nullptr));

  std::thread driver([&] {
    // A failed ASSERT returns from RunScenarios alone, so the closing task below is still posted
    // and the main loop ends after a failure too.
    RunScenarios(log, client);
    CefPostTask(TID_UI, [client] {
      for (size_t i = 0; i < client->BrowserCount(); ++i) {
        client->Browser(i)->GetHost()->CloseBrowser(true);
      }
      client->Forget();
      CefQuitMessageLoop();
    });
  });
  CefRunMessageLoop();
  // Joined before shutdown so that no driver code is left using CEF.
  driver.join();
  CefShutdown();
}

}  // namespace
