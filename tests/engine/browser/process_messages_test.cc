// Whole sessions with two browsers and their renderer processes: identity, messages of every
// value type in both directions, ordering under a held lock, close and shutdown.
#include <signal.h>

#include <cerrno>
#include <map>
#include <set>

#include "EngineSessionFixture.h"
#include "include/cef_origin_whitelist.h"
#include "include/cef_request_context.h"
#include "src/browser/browser_host_impl.h"
#include "src/browser/headless_window.h"
#include "src/ipc/message_channel.h"
#include "include/wrapper/cef_helpers.h"

namespace {

// Sent to the renderer as the number of items wanted and compared with the number that arrived.
constexpr int kBurstCount = 300;

// Builds one list that covers the value types along with the cases in which an encoding tends to
// lose something. The tests rely on its indexes: 2 and 3 for the number types, 6 for the binary
// and 7 for the nested dictionaries.
CefRefPtr<CefListValue> EveryValueType() {
  CefRefPtr<CefListValue> list = CefListValue::Create();
  list->SetNull(0);
  list->SetBool(1, true);
  list->SetInt(2, 7);
  // A whole number stored as a double; it must not come back as an int.
  list->SetDouble(3, 1.0);
  list->SetDouble(4, -2.5);
  list->SetString(5, "gr\xc3\xbc\xc3\x9f \xe2\x9c\x93");
  // A zero byte in the middle and a byte that is not valid UTF-8, so the data can be carried
  // neither as a C string nor as text.
  const char bytes[] = {'a', 0, 'b', '\xff'};
  list->SetBinary(6, CefBinaryValue::Create(bytes, sizeof(bytes)));
  CefRefPtr<CefDictionaryValue> inner = CefDictionaryValue::Create();
  CefRefPtr<CefListValue> numbers = CefListValue::Create();
  numbers->SetInt(0, 1);
  numbers->SetDouble(1, 2.0);
  inner->SetList("numbers", numbers);
  inner->SetDictionary("empty", CefDictionaryValue::Create());
  CefRefPtr<CefDictionaryValue> outer = CefDictionaryValue::Create();
  outer->SetDictionary("inner", inner);
  outer->SetString("key", "value");
  list->SetDictionary(7, outer);
  CefRefPtr<CefListValue> nested = CefListValue::Create();
  nested->SetList(0, CefListValue::Create());
  // Index 1 is never set, which leaves a gap between the two items that has to survive as well.
  nested->SetNull(2);
  list->SetList(8, nested);
  // The smallest int. It is written as a difference because 2147483648 on its own does not fit an
  // int.
  list->SetInt(9, -2147483647 - 1);
  list->SetDouble(10, 1e300);
  return list;
}

// What the test knows about one browser, created on first access through the map's operator[]. A
// pid of 0 means that the renderer has not reported yet.
struct BrowserRecord {
  CefRefPtr<CefBrowser> browser;
  int pid = 0;
  int next_burst_item = 0;
  bool echoed = false;
};

}  // namespace

// Both browsers run the same exchange side by side: "child_ready" is answered with "echo", its
// reply with "burst", and "burst_done" closes the browser. The records are kept by browser id, so
// the two conversations may interleave freely. The loop ends when the second browser has closed.
TEST_F(EngineSessionTest, TwoBrowsersExchangeEveryValueTypeAndCloseCleanly) {
  std::map<int, BrowserRecord> records;
  int closed = 0;
  CefRefPtr<CefListValue> sent = EveryValueType();

  app_->on_context_initialized = [&] {
    CefWindowInfo info;
    info.width = 300;
    info.height = 200;
    // One browser is created by each of the two calls, so both ways of creation go through the
    // whole exchange.
    EXPECT_TRUE(CefBrowserHost::CreateBrowser(info, client_.get(), "", CefBrowserSettings(),
                                              nullptr));
    CefRefPtr<CefBrowser> sync = CefBrowserHost::CreateBrowserSync(
        info, client_.get(), "", CefBrowserSettings(), nullptr);
    ASSERT_TRUE(sync);
    // OnAfterCreated has run by the time CreateBrowserSync returns.
    EXPECT_EQ(1u, records.count(sync->GetIdentifier()));
  };
  client_->on_after_created = [&](CefRefPtr<CefBrowser> browser) {
    // The stored reference keeps the browser object usable after it has closed, for the comparison
    // at the end.
    records[browser->GetIdentifier()].browser = browser;
    EXPECT_TRUE(browser->GetHost()->GetRequestContext()->IsSame(
        CefRequestContext::GetGlobalContext()));
    EXPECT_TRUE(browser->IsSame(browser));
  };
  client_->on_message = [&](CefRefPtr<CefBrowser> browser, CefRefPtr<CefProcessMessage> message) {
    BrowserRecord& record = records[browser->GetIdentifier()];
    CefRefPtr<CefListValue> args = message->GetArgumentList();
    const std::string name = message->GetName();
    EXPECT_TRUE(message->IsReadOnly());
    if (name == "child_ready") {
      EXPECT_EQ(browser->GetIdentifier(), args->GetInt(0));
      EXPECT_EQ("extra-info", args->GetList(1)->GetString(0).ToString());
      EXPECT_TRUE(args->GetBool(2));
      std::string command_line = args->GetString(3);
      EXPECT_NE(std::string::npos, command_line.find("--type=renderer")) << command_line;
      EXPECT_NE(std::string::npos, command_line.find("--test-child-switch")) << command_line;
      record.pid = args->GetInt(4);
      std::set<int> fds;
      for (size_t i = 0; i < args->GetList(5)->GetSize(); ++i)
        fds.insert(args->GetList(5)->GetInt(i));
      // The renderer may hold the three standard descriptors and one more. Any other number would
      // be a descriptor inherited by accident from the browser process, for example one that
      // belongs to the other renderer.
      EXPECT_EQ((std::set<int>{0, 1, 2, 3}), fds);
      EXPECT_TRUE(args->GetBool(6));
      CefRefPtr<CefProcessMessage> echo = CefProcessMessage::Create("echo");
      // The values are read from the shared list for both browsers, and that list is later the
      // reference for the comparison, so sending must leave it unchanged.
      for (size_t i = 0; i < sent->GetSize(); ++i)
        echo->GetArgumentList()->SetValue(i, sent->GetValue(i));
      EXPECT_TRUE(browser->SendProcessMessage(PID_RENDERER, echo));
    } else if (name == "echo_reply") {
      EXPECT_TRUE(args->IsEqual(sent));
      // Types are checked besides equality, so that 1.0 returned as the int 1 cannot pass as the
      // same value.
      EXPECT_EQ(VTYPE_DOUBLE, args->GetType(3));
      EXPECT_EQ(VTYPE_INT, args->GetType(2));
      CefRefPtr<CefListValue> numbers = args->GetDictionary(7)->GetDictionary("inner")->GetList("numbers");
      EXPECT_EQ(VTYPE_INT, numbers->GetType(0));
      EXPECT_EQ(VTYPE_DOUBLE, numbers->GetType(1));
      EXPECT_EQ(4u, args->GetBinary(6)->GetSize());
      record.echoed = true;
      CefRefPtr<CefProcessMessage> burst = CefProcessMessage::Create("burst");
      burst->GetArgumentList()->SetInt(0, kBurstCount);
      browser->SendProcessMessage(PID_RENDERER, burst);
    } else if (name == "burst_item") {
      // Items carry their index, so a lost, doubled or reordered one shows at once: after items 0
      // and 1 the counter is 2, and only 2 is accepted.
      EXPECT_EQ(record.next_burst_item, args->GetInt(0));
      ++record.next_burst_item;
    } else if (name == "burst_done") {
      EXPECT_EQ(kBurstCount, record.next_burst_item);
      browser->GetHost()->CloseBrowser(false);
    }
  };
  client_->on_before_close = [&](CefRefPtr<CefBrowser> browser) {
    // By now the browser can no longer send, and the call has to say so by returning false.
    EXPECT_FALSE(browser->SendProcessMessage(PID_RENDERER, CefProcessMessage::Create("late")));
    // Quitting at the first close would leave the other browser in the middle of its exchange. The
    // repeated quit is part of the test: Run must still return normally.
    if (++closed == 2) {
      CefQuitMessageLoop();
      CefQuitMessageLoop();
    }
  };

  Run();

  ASSERT_EQ(2u, records.size());
  // With exactly two records, the first and the last of the map are the two browsers.
  EXPECT_NE(records.begin()->first, records.rbegin()->first);
  EXPECT_FALSE(records.begin()->second.browser->IsSame(records.rbegin()->second.browser));
  for (const auto& [id, record] : records) {
    EXPECT_TRUE(record.echoed);
    const std::string browser = std::to_string(id);
    auto position = [&](const std::string& event) {
      // Returns an iterator into the event list, so comparing two positions compares when the
      // events happened.
      return std::find(client_->events.begin(), client_->events.end(), event);
    };
    ASSERT_NE(client_->events.end(), position("do_close " + browser));
    EXPECT_LT(position("do_close " + browser), position("before_close " + browser));
    ASSERT_GT(record.pid, 0);
    // Signal 0 delivers nothing and only asks whether the process exists. ESRCH also means that
    // the renderer has been reaped, as a zombie would still be found.
    EXPECT_EQ(-1, kill(record.pid, 0)) << "renderer " << record.pid << " still runs";
    EXPECT_EQ(ESRCH, errno);
  }
  const std::string log = ReadLog();
  for (const auto& [id, record] : records) {
    EXPECT_NE(std::string::npos, log.find("Test child ready for browser " + std::to_string(id)));
    EXPECT_NE(std::string::npos,
              log.find("Test child saw browser " + std::to_string(id) + " destroyed"));
  }
}

TEST_F(EngineSessionTest, AMessageTooLargeForTheChannelIsRefusedAndTheRendererStays) {
  constexpr int kLimit = 64 * 1024;
  // The limit holds for the whole process, so it is set before a browser exists and put back with
  // 0 after the run; otherwise later tests would inherit it.
  cefengine::SetMaxFrameSizeForTesting(kLimit);
  // This flag and the next start with the opposite of the expected value, so a step that never ran
  // fails the test.
  bool refused_here = false;
  bool renderer_result = true;
  bool oversized_arrived = false;
  std::string echoed;
  app_->on_context_initialized = [&] {
    CefBrowserHost::CreateBrowserSync(CefWindowInfo(), client_.get(), "", CefBrowserSettings(),
                                      nullptr);
  };
  client_->on_message = [&](CefRefPtr<CefBrowser> browser, CefRefPtr<CefProcessMessage> message) {
    const std::string name = message->GetName();
    if (name == "child_ready") {
      // The bytes alone take up the full 65536, so together with the message name and the rest of
      // the encoding they exceed the limit.
      const std::string bytes(kLimit, 'x');
      CefRefPtr<CefProcessMessage> large = CefProcessMessage::Create("echo");
      large->GetArgumentList()->SetBinary(0, CefBinaryValue::Create(bytes.data(), bytes.size()));
      refused_here = !browser->SendProcessMessage(PID_RENDERER, large);
      // The small request passes and makes the renderer attempt an oversized message of its own,
      // which tests the limit in the other direction.
      CefRefPtr<CefProcessMessage> ask = CefProcessMessage::Create("oversized");
      ask->GetArgumentList()->SetInt(0, kLimit);
      EXPECT_TRUE(browser->SendProcessMessage(PID_RENDERER, ask));
    } else if (name == "oversized_item") {
      oversized_arrived = true;
    } else if (name == "oversized_result") {
      // What the renderer's own send returned, reported in a message small enough to pass.
      renderer_result = message->GetArgumentList()->GetBool(0);
      // Both ends keep the channel: the renderer still answers.
      CefRefPtr<CefProcessMessage> echo = CefProcessMessage::Create("echo");
      echo->GetArgumentList()->SetString(0, "still here");
      EXPECT_TRUE(browser->SendProcessMessage(PID_RENDERER, echo));
    } else if (name == "echo_reply") {
      echoed = message->GetArgumentList()->GetString(0);
      browser->GetHost()->CloseBrowser(false);
    }
  };
  client_->on_before_close = [&](CefRefPtr<CefBrowser>) { CefQuitMessageLoop(); };
  Run();
  cefengine::SetMaxFrameSizeForTesting(0);

  EXPECT_TRUE(refused_here);
  EXPECT_FALSE(renderer_result);
  EXPECT_FALSE(oversized_arrived);
  EXPECT_EQ("still here", echoed);
  const std::string log = ReadLog();
  // The sizes in the log depend on the encoding, so only the text before and after them is
  // compared.
  EXPECT_NE(std::string::npos, log.find("Process message \"echo\" of ")) << log;
  EXPECT_NE(std::string::npos, log.find("Process message \"oversized_item\" of ")) << log;
  EXPECT_NE(std::string::npos, log.find("not sent: a message may take at most 65536 bytes")) << log;
  for (const std::string& event : client_->events)
    EXPECT_EQ(std::string::npos, event.find("renderer_gone")) << event;
}

// CloseBrowser(false) asks do_close, and its true answer leaves the closing to the client. The
// forced close must then go through without asking again, which the count of 1 confirms; if it did
// ask, do_close would keep calling itself.
TEST_F(EngineSessionTest, DoCloseTrueKeepsTheBrowserUntilClosedAgain) {
  int do_close_calls = 0;
  app_->on_context_initialized = [&] {
    CefRefPtr<CefBrowser> browser = CefBrowserHost::CreateBrowserSync(
        CefWindowInfo(), client_.get(), "", CefBrowserSettings(), nullptr);
    browser->GetHost()->CloseBrowser(false);
  };
  client_->do_close = [&](CefRefPtr<CefBrowser> browser) {
    ++do_close_calls;
    // The client closes the window itself, later.
    browser->GetHost()->CloseBrowser(true);
    return true;
  };
  client_->on_before_close = [&](CefRefPtr<CefBrowser>) { CefQuitMessageLoop(); };
  Run();
  EXPECT_EQ(1, do_close_calls);
}

TEST_F(EngineSessionTest, ARendererThatDiesIsReportedAndItsBrowserStopsSending) {
  // Starts with a value other than the expected one, so a status that was never delivered is
  // noticed.
  cef_termination_status_t status = TS_ABNORMAL_TERMINATION;
  bool reported = false;
  app_->on_context_initialized = [&] {
    CefBrowserHost::CreateBrowserSync(CefWindowInfo(), client_.get(), "", CefBrowserSettings(),
                                      nullptr);
  };
  client_->on_message = [&](CefRefPtr<CefBrowser> browser, CefRefPtr<CefProcessMessage> message) {
    if (message->GetName() == "child_ready")
      browser->SendProcessMessage(PID_RENDERER, CefProcessMessage::Create("crash"));
  };
  client_->on_renderer_gone = [&](CefRefPtr<CefBrowser> browser, cef_termination_status_t s) {
    reported = true;
    status = s;
    // Sending has to fail as soon as the loss of the renderer is reported.
    EXPECT_FALSE(browser->SendProcessMessage(PID_RENDERER, CefProcessMessage::Create("echo")));
    // The browser outlives its renderer and still needs closing; the loop ends only in
    // on_before_close.
    browser->GetHost()->CloseBrowser(false);
  };
  client_->on_before_close = [&](CefRefPtr<CefBrowser>) { CefQuitMessageLoop(); };
  Run();
  EXPECT_TRUE(reported);
  EXPECT_EQ(TS_PROCESS_CRASHED, status);
}

TEST_F(EngineSessionTest, WhitelistReachesRenderersAndFindAndWindowsAreRecorded) {
  std::vector<bool> results;
  // Held beyond the run, to look at the window handle once the browser has closed.
  CefRefPtr<CefBrowser> kept;
  // Asks the renderer, not the browser process, whether the origin may reach the target, so the
  // answer depends on the entries that have arrived there.
  auto check = [](CefRefPtr<CefBrowser> browser, const std::string& target) {
    CefRefPtr<CefProcessMessage> message = CefProcessMessage::Create("origin_check");
    message->GetArgumentList()->SetString(0, "testapp://pages");
    message->GetArgumentList()->SetString(1, target);
    browser->SendProcessMessage(PID_RENDERER, message);
  };
  app_->on_context_initialized = [&] {
    // Known before the renderer starts.
    CefAddCrossOriginWhitelistEntry("testapp://pages", "https", "example.com", true);
    CefWindowInfo info;
    info.width = 640;
    info.height = 480;
    kept = CefBrowserHost::CreateBrowserSync(info, client_.get(), "", CefBrowserSettings(),
                                             nullptr);
    CefRefPtr<CefBrowserHost> host = kept->GetHost();
    cefengine::HeadlessWindow* window = cefengine::HeadlessWindow::FromHandle(host->GetWindowHandle());
    // The window must exist before its fields are read. Its frame takes the size from the window
    // info and sits at the origin.
    ASSERT_TRUE(window);
    EXPECT_EQ(kept->GetIdentifier(), window->browser_id());
    EXPECT_EQ(CefRect(0, 0, 640, 480), window->GetFrame());
    host->Find(0, "needle", true, false, false);
    // The argument asks for the selection to be cleared. The record keeps the search text after
    // the stop, so both calls can be checked together.
    host->StopFinding(true);
    cefengine::FindRecord find = cefengine::GetFindRecord(host);
    EXPECT_EQ("needle", find.text);
    EXPECT_TRUE(find.forward);
    EXPECT_TRUE(find.stopped);
    EXPECT_TRUE(find.selection_cleared);
  };
  client_->on_message = [&](CefRefPtr<CefBrowser> browser, CefRefPtr<CefProcessMessage> message) {
    const std::string name = message->GetName();
    if (name == "child_ready") {
      // A subdomain, allowed because the entry was added with subdomains on.
      check(browser, "https://api.example.com/x");
      check(browser, "https://other.org/");
      // Added while the renderer runs.
      CefAddCrossOriginWhitelistEntry("testapp://pages", "https", "other.org", false);
      // The same question as before the entry was added. The update has to reach the renderer
      // ahead of this message, so the answers are true, false, true; the middle one would be wrong
      // if the update overtook it.
      check(browser, "https://other.org/");
    } else if (name == "origin_result") {
      results.push_back(message->GetArgumentList()->GetBool(0));
      // Closing waits for the third answer, since a reply still on its way would be lost.
      if (results.size() == 3) browser->GetHost()->CloseBrowser(false);
    }
  };
  client_->on_before_close = [&](CefRefPtr<CefBrowser>) { CefQuitMessageLoop(); };
  Run();
  EXPECT_EQ((std::vector<bool>{true, false, true}), results);
  // Gone with its browser.
  EXPECT_FALSE(kept->GetHost()->GetWindowHandle());
}

// The renderer is told to keep sending and is closed in the middle of it. Its end must count as a
// normal one: the process is gone, the log mentions no unexpected end and the client hears of no
// lost renderer.
TEST_F(EngineSessionTest, AWorkerStillSendingWhenItsRendererEndsLetsItEndCleanly) {
  int pid = 0;
  app_->on_context_initialized = [&] {
    CefBrowserHost::CreateBrowserSync(CefWindowInfo(), client_.get(), "", CefBrowserSettings(),
                                      nullptr);
  };
  client_->on_message = [&](CefRefPtr<CefBrowser> browser, CefRefPtr<CefProcessMessage> message) {
    const std::string name = message->GetName();
    if (name == "child_ready") {
      pid = message->GetArgumentList()->GetInt(4);
      browser->SendProcessMessage(PID_RENDERER, CefProcessMessage::Create("linger"));
    } else if (name == "linger_item" && message->GetArgumentList()->GetInt(0) == 5) {
      // Waits for the item numbered 5, so the sender is known to be at work when the close begins.
      browser->GetHost()->CloseBrowser(false);
    }
  };
  client_->on_before_close = [&](CefRefPtr<CefBrowser>) { CefQuitMessageLoop(); };
  Run();
  ASSERT_GT(pid, 0);
  EXPECT_EQ(-1, kill(pid, 0)) << "renderer " << pid << " still runs";
  EXPECT_EQ(std::string::npos, ReadLog().find("ended unexpectedly"));
  EXPECT_TRUE(std::none_of(client_->events.begin(), client_->events.end(),
                           [](const std::string& e) { return e.rfind("renderer_gone", 0) == 0; }));
}

TEST_F(EngineSessionTest, ARendererThatCannotStartIsReported) {
  // Set before Run, so that the engine starts with a path at which there is no program.
  settings_.browser_subprocess_path = folder_ + "/no-such-renderer";
  bool reported = false;
  app_->on_context_initialized = [&] {
    CefBrowserHost::CreateBrowserSync(CefWindowInfo(), client_.get(), "", CefBrowserSettings(),
                                      nullptr);
  };
  // A renderer that never ran is reported through the same callback as one that died. The browser
  // object exists all the same and has to be closed to end the loop.
  client_->on_renderer_gone = [&](CefRefPtr<CefBrowser> browser, cef_termination_status_t) {
    reported = true;
    browser->GetHost()->CloseBrowser(false);
  };
  client_->on_before_close = [&](CefRefPtr<CefBrowser>) { CefQuitMessageLoop(); };
  Run();
  EXPECT_TRUE(reported);
  // The log names the cause, which the callback alone does not tell apart from a crash.
  EXPECT_NE(std::string::npos, ReadLog().find("Cannot start the renderer process"));
}
