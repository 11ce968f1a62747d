/*
 * Hosts CEF on the calling thread while a scenario runs on a driver thread and steers windows by
 * their browser ids. Client callbacks turn what happens in a window into text, append it to that
 * window's list under the session's lock and signal one condition variable; the waiting calls scan
 * the list again on each wake-up. Hooks let a test answer renderer messages on the UI thread.
 * Windows can be opened, messaged and closed only while Run is active, but the recorded events
 * stay readable after it. Helpers below cut the recorded text into test cases and marks.
 */
#include "support/bridge/BridgeSession.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <thread>

#include <gtest/gtest.h>

#include "include/cef_browser.h"
#include "include/cef_parser.h"
#include "include/cef_scheme.h"
#include "include/cef_stream.h"
#include "include/wrapper/cef_closure_task.h"
#include "include/wrapper/cef_stream_resource_handler.h"

namespace bridgetest {

namespace {

// A file that cannot be opened gives an empty string, the same as an empty file.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// Escapes just quotes and backslashes, so a"b becomes "a\"b" and a newline stays as it is. Marks
// undoes this escaping and WaitForMark repeats it, so the three must change together.
std::string Quote(const std::string& text) {
  std::string quoted = "\"";
  for (char c : text) {
    if (c == '"' || c == '\\') quoted += '\\';
    quoted += c;
  }
  return quoted + "\"";
}

std::string DescribeList(CefRefPtr<CefListValue> list) {
  std::string text;
  for (size_t i = 0; i < list->GetSize(); ++i) {
    text += (i ? ", " : "") + Describe(list->GetValue(i));
  }
  return text;
}

// Serves the same pages under both origins.
class PageFactory : public CefSchemeHandlerFactory {
 public:
  explicit PageFactory(std::string pages) : pages_(std::move(pages) + "/") {}

  CefRefPtr<CefResourceHandler> Create(CefRefPtr<CefBrowser>, CefRefPtr<CefFrame>,
                                       const CefString&, CefRefPtr<CefRequest> request) override {
    std::string url = request->GetURL();
    for (const char* origin : {"korvan://launcher/", "korvan://other/"}) {
      if (url.rfind(origin, 0) != 0) continue;
      std::string name = url.substr(std::string(origin).size());
      // Cuts the query and fragment: "a.html?x=1#y" becomes "a.html". With neither present,
      // find_first_of gives npos and the name stays whole.
      name = name.substr(0, name.find_first_of("?#"));
      if (name.find("..") != std::string::npos || !std::filesystem::exists(pages_ + name)) {
        return nullptr;
      }
      // The size test comes first because size() - 3 would wrap around for a shorter name.
      const bool script = name.size() > 3 && name.compare(name.size() - 3, 3, ".js") == 0;
      auto body = std::make_shared<std::string>(ReadFile(pages_ + name));
      // The factory keeps a body for each request it serves, so the bytes handed to the stream
      // reader stay valid as long as the factory lives. The lock guards the list should requests
      // overlap.
      std::lock_guard<std::mutex> hold(lock_);
      bodies_.push_back(body);
      return new CefStreamResourceHandler(script ? "text/javascript" : "text/html",
                                          CefStreamReader::CreateForData(body->data(), body->size()));
    }
    return nullptr;
  }

 private:
  const std::string pages_;
  std::mutex lock_;
  std::vector<std::shared_ptr<std::string>> bodies_;
  IMPLEMENT_REFCOUNTING(PageFactory);
};

class BridgeApp : public CefApp, public CefBrowserProcessHandler {
 public:
  BridgeApp(std::string pages, std::function<void()> ready)
      : pages_(std::move(pages)), ready_(std::move(ready)) {}
  CefRefPtr<CefBrowserProcessHandler> GetBrowserProcessHandler() override { return this; }
  void OnRegisterCustomSchemes(CefRefPtr<CefSchemeRegistrar> registrar) override {
    // Registered as a standard scheme, so its URLs have a host part and launcher and other count
    // as separate origins. It is neither local nor display-isolated.
    registrar->AddCustomScheme("korvan", true, false, false);
  }
  void OnContextInitialized() override {
    // The factory has to be in place before ready_ lets the driver thread start opening pages.
    CefRegisterSchemeHandlerFactory("korvan", "", new PageFactory(pages_));
    ready_();
  }

 private:
  const std::string pages_;
  std::function<void()> ready_;
  IMPLEMENT_REFCOUNTING(BridgeApp);
};

}  // namespace

// Lists and dictionaries recurse through here, so nested values come out in the same notation. A
// null reference gives "none", which keeps it apart from a JSON null.
std::string Describe(CefRefPtr<CefValue> value) {
  if (!value) return "none";
  switch (value->GetType()) {
    case VTYPE_NULL: return "null";
    case VTYPE_BOOL: return value->GetBool() ? "true" : "false";
    case VTYPE_INT: return std::to_string(value->GetInt());
    // The suffix keeps doubles apart from integers: 2.0 gives "2d", the integer gives "2". The
    // stream's default precision is six significant digits, so 0.1234567 gives "0.123457d".
    case VTYPE_DOUBLE: {
      std::ostringstream text;
      text << value->GetDouble() << "d";
      return text.str();
    }
    case VTYPE_STRING: return Quote(value->GetString().ToString());
    case VTYPE_BINARY: return "bin(" + std::to_string(value->GetBinary()->GetSize()) + ")";
    case VTYPE_LIST: return "[" + DescribeList(value->GetList()) + "]";
    case VTYPE_DICTIONARY: {
      CefRefPtr<CefDictionaryValue> dictionary = value->GetDictionary();
      CefDictionaryValue::KeyList keys;
      // Keys appear unquoted and in the order GetKeys returns them, so expected texts have to
      // follow that order.
      dictionary->GetKeys(keys);
      std::string text = "{";
      for (size_t i = 0; i < keys.size(); ++i) {
        text += (i ? ", " : "") + keys[i].ToString() + ": " + Describe(dictionary->GetValue(keys[i]));
      }
      return text + "}";
    }
    default: return "invalid";
  }
}

std::string Describe(CefRefPtr<CefProcessMessage> message) {
  return message->GetName().ToString() + "(" + DescribeList(message->GetArgumentList()) + ")";
}

// Walks the events with one open case at a time. write_preferences("case a") opens a, later events
// become its requests, and write_preferences("result a returned 5") stores "returned 5" and closes
// it. Events outside a case are dropped. Labels and results keep the backslashes that Quote added.
std::map<std::string, CaseOutcome> SplitCases(const std::vector<std::string>& events) {
  const std::string casePrefix = "write_preferences(\"case ";
  std::map<std::string, CaseOutcome> cases;
  std::string current;
  for (const std::string& event : events) {
    if (event.rfind(casePrefix, 0) == 0) {
      // The 2 is the closing quote and parenthesis: for label "a" the event has 27 characters and
      // the prefix 24, which leaves 1.
      current = event.substr(casePrefix.size(), event.size() - casePrefix.size() - 2);
      // Creates the entry at once, so a case that sends nothing and never ends still appears in
      // the map.
      cases[current];
      continue;
    }
    // The open label is part of the prefix, so a result for another label does not close this case
    // and is kept as one of its requests.
    const std::string resultPrefix = "write_preferences(\"result " + current + " ";
    if (!current.empty() && event.rfind(resultPrefix, 0) == 0) {
      cases[current].result = event.substr(resultPrefix.size(), event.size() - resultPrefix.size() - 2);
      current.clear();
      continue;
    }
    if (!current.empty()) cases[current].requests.push_back(event);
  }
  return cases;
}

void ExpectCases(const std::vector<std::string>& events,
                 const std::vector<ExpectedCase>& expected) {
  std::map<std::string, CaseOutcome> cases = SplitCases(events);
  // Catches cases that ran without being expected; the loop finds the missing ones.
  EXPECT_EQ(cases.size(), expected.size());
  for (const ExpectedCase& want : expected) {
    SCOPED_TRACE(want.label);
    // ASSERT leaves the function, so the cases after a missing label are not compared. It also
    // keeps the lookups below from inserting an empty outcome.
    ASSERT_TRUE(cases.count(want.label));
    EXPECT_EQ(cases[want.label].requests, want.requests);
    EXPECT_EQ(cases[want.label].result, want.result);
  }
}

// One client serves the session's windows. It points back to the session without owning it, so the
// session must outlive the callbacks; Run shuts the engine down before it returns. browsers_ has
// its own lock because the UI thread changes it while the driver thread looks up ids.
class BridgeClient : public CefClient,
                     public CefDisplayHandler,
                     public CefLifeSpanHandler,
                     public CefLoadHandler {
 public:
  explicit BridgeClient(BridgeSession* session) : session_(session) {}

  CefRefPtr<CefDisplayHandler> GetDisplayHandler() override { return this; }
  CefRefPtr<CefLifeSpanHandler> GetLifeSpanHandler() override { return this; }
  CefRefPtr<CefLoadHandler> GetLoadHandler() override { return this; }

  void OnLoadStart(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame,
                   TransitionType) override {
    session_->Record(browser->GetIdentifier(), "load_start " + frame->GetURL().ToString());
  }
  void OnLoadError(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame>, ErrorCode errorCode,
                   const CefString&, const CefString& failedUrl) override {
    session_->Record(browser->GetIdentifier(), "load_error " + std::to_string(errorCode) + " " +
                                                   failedUrl.ToString());
  }

  bool OnConsoleMessage(CefRefPtr<CefBrowser> browser, const CefString& message,
                        const CefString&, int) override {
    session_->Record(browser->GetIdentifier(), "console: " + message.ToString());
    // True tells CEF the line is handled, so it is not printed elsewhere too.
    return true;
  }
  void OnAfterCreated(CefRefPtr<CefBrowser> browser) override {
    {
      // This lock is released before Record takes the session's lock. Open takes them in the
      // opposite order, session first and then client, so holding both here could deadlock. The
      // browser is listed before Record signals, so the wake-up finds its id.
      std::lock_guard<std::mutex> hold(lock_);
      browsers_.push_back(browser);
    }
    session_->Record(browser->GetIdentifier(), "created");
  }
  bool OnProcessMessageReceived(CefRefPtr<CefBrowser> browser, CefProcessId,
                                CefRefPtr<CefProcessMessage> message) override {
    session_->Record(browser->GetIdentifier(), Describe(message));
    // The hook is a copy and runs with no lock held, so it may call Send or Events itself. A
    // waiting test can wake on the recorded message before the hook has finished.
    if (BridgeSession::RequestHook hook = session_->request_hook()) hook(browser, message);
    return true;
  }

  void OnBeforeClose(CefRefPtr<CefBrowser> browser) override {
    {
      std::lock_guard<std::mutex> hold(lock_);
      browsers_.erase(std::remove_if(browsers_.begin(), browsers_.end(),
                                     [&](const CefRefPtr<CefBrowser>& open) {
                                       return open->IsSame(browser);
                                     }),
                      browsers_.end());
    }
    // Unlike the request hook, this one runs before the event is recorded, so once a wait for
    // "closed" succeeds the hook has returned. Browser() already gives null for this id inside the
    // hook.
    if (BridgeSession::CloseHook hook = session_->close_hook()) hook(browser);
    session_->Record(browser->GetIdentifier(), "closed");
  }

  CefRefPtr<CefBrowser> Find(int id) {
    std::lock_guard<std::mutex> hold(lock_);
    for (auto& browser : browsers_) {
      if (browser->GetIdentifier() == id) return browser;
    }
    return nullptr;
  }
  // Hands the references to the caller, which closes the windows without holding lock_, as
  // OnBeforeClose takes it again. Its erase then finds nothing to remove.
  std::vector<CefRefPtr<CefBrowser>> TakeAll() {
    std::lock_guard<std::mutex> hold(lock_);
    return std::move(browsers_);
  }
  std::vector<int> Ids() {
    std::lock_guard<std::mutex> hold(lock_);
    std::vector<int> ids;
    for (auto& browser : browsers_) ids.push_back(browser->GetIdentifier());
    return ids;
  }

 private:
  BridgeSession* session_;
  std::mutex lock_;
  std::vector<CefRefPtr<CefBrowser>> browsers_;
  IMPLEMENT_REFCOUNTING(BridgeClient);
};

BridgeSession::BridgeSession() : BridgeSession(BRIDGE_RENDERHOST, BRIDGE_TEST_PAGES) {}

BridgeSession::BridgeSession(std::string child, std::string pages)
    : child_(std::move(child)), pages_(std::move(pages)) {
  // mkdtemp writes the unique name into this array, so it must be writable and not a string
  // literal.
  char pattern[] = "/tmp/bridge-test-XXXXXX";
  folder_ = mkdtemp(pattern);
  client_ = new BridgeClient(this);
}

// The log and the clipboard file go with the folder, so read them before the session is destroyed.
BridgeSession::~BridgeSession() { std::filesystem::remove_all(folder_); }

bool BridgeSession::Run(const std::function<void(BridgeSession&)>& scenario) {
  // Set on the UI thread and polled on the driver thread, hence atomic; shared because the app's
  // callback keeps its own hold on it.
  auto ready = std::make_shared<std::atomic<bool>>(false);
  CefRefPtr<BridgeApp> app = new BridgeApp(pages_, [ready] { *ready = true; });
  CefSettings settings;
  settings.no_sandbox = true;
  settings.browser_subprocess_path = child_;
  settings.log_file = folder_ + "/engine_log.txt";
  settings.log_severity = LOGSEVERITY_INFO;
  settings.clipboard_file = folder_ + "/clipboard";
  settings.command_line_args_disabled = true;
  static char program[] = "tests_renderhost";
  static char* argv[] = {program, nullptr};
  CefMainArgs args(1, argv);
  // The driver thread does not exist yet, so there is nothing to join on this path.
  if (!CefInitialize(args, settings, app.get(), nullptr)) return false;

  auto finished = std::make_shared<std::atomic<bool>>(false);
  CefRefPtr<BridgeClient> client = client_;
  std::thread driver([this, scenario, ready, finished, client] {
    // Waits up to 3000 times 10 ms, or 30 seconds, for the context; the scenario starts after that
    // either way.
    for (int i = 0; i < 3000 && !*ready; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    scenario(*this);
    *finished = true;
    // Closing the windows and quitting the loop belong to the UI thread, so the driver posts both
    // as one task, in that order.
    CefPostTask(TID_UI, std::function<void()>([client] {
                  for (auto& browser : client->TakeAll()) browser->GetHost()->CloseBrowser(true);
                  CefQuitMessageLoop();
                }));
  });
  // A scenario that hangs still ends the session, so the test fails instead of stalling.
  CefPostDelayedTask(TID_UI, std::function<void()>([] { CefQuitMessageLoop(); }), 600000);
  CefRunMessageLoop();
  driver.join();
  // Hooks may have captured CEF references, which must be released before CefShutdown. The driver
  // has been joined by now, so the scenario cannot set them again.
  OnRequest(nullptr);
  OnClose(nullptr);
  CefShutdown();
  return *finished;
}

// Recognises the new window as an id that was not in the snapshot: with {1} before and {1, 2}
// after, it returns 2. Calls must not overlap, or one could pick up the other's window. Returns -1
// if none appears within 30 seconds. Call it off the UI thread, which has to be free to create the
// window.
int BridgeSession::Open(const std::string& url) {
  CefRefPtr<BridgeClient> client = client_;
  // Must be taken before the task is posted, or the new window could already be in it.
  const std::vector<int> before = client->Ids();
  CefPostTask(TID_UI, std::function<void()>([client, url] {
                CefBrowserHost::CreateBrowser(CefWindowInfo(), client.get(), url,
                                              CefBrowserSettings(), nullptr);
              }));
  std::unique_lock<std::mutex> hold(lock_);
  int id = -1;
  changed_.wait_for(hold, std::chrono::seconds(30), [&] {
    for (int candidate : client->Ids()) {
      if (std::find(before.begin(), before.end(), candidate) == before.end()) id = candidate;
    }
    return id >= 0;
  });
  return id;
}

CefRefPtr<CefBrowser> BridgeSession::Browser(int browser) { return client_->Find(browser); }

// The arguments are filled in before the message is sent. For an id that is unknown or already
// closed, the message is dropped without an error.
void BridgeSession::Send(int browser, const std::string& name,
                         const std::function<void(CefRefPtr<CefListValue>)>& fill) {
  CefRefPtr<CefProcessMessage> message = CefProcessMessage::Create(name);
  if (fill) fill(message->GetArgumentList());
  if (CefRefPtr<CefBrowser> target = client_->Find(browser)) {
    target->SendProcessMessage(PID_RENDERER, message);
  }
}

void BridgeSession::SendJson(int browser, const std::string& name,
                             const std::string& arguments) {
  CefRefPtr<CefValue> parsed = CefParseJSON(arguments, JSON_PARSER_RFC);
  // Text that does not parse, or parses to something other than an array, fails the test and
  // returns before anything is sent.
  ASSERT_TRUE(parsed && parsed->GetType() == VTYPE_LIST) << arguments;
  CefRefPtr<CefListValue> list = parsed->GetList();
  Send(browser, name, [list](CefRefPtr<CefListValue> target) {
    for (size_t i = 0; i < list->GetSize(); ++i) target->SetValue(i, list->GetValue(i));
  });
}

// Replaces the earlier hook; nullptr removes it.
void BridgeSession::OnRequest(RequestHook hook) {
  std::lock_guard<std::mutex> hold(lock_);
  request_hook_ = std::move(hook);
}

void BridgeSession::OnClose(CloseHook hook) {
  std::lock_guard<std::mutex> hold(lock_);
  close_hook_ = std::move(hook);
}

// Returns a copy, so a hook that is running stays alive even if OnRequest replaces it meanwhile.
BridgeSession::RequestHook BridgeSession::request_hook() {
  std::lock_guard<std::mutex> hold(lock_);
  return request_hook_;
}

BridgeSession::CloseHook BridgeSession::close_hook() {
  std::lock_guard<std::mutex> hold(lock_);
  return close_hook_;
}

// Forces the close, so the page cannot hold it up with an unload prompt. An id that is unknown or
// already closed gives false at once. Calling this on the UI thread would block the very task it
// waits for.
bool BridgeSession::Close(int browser) {
  CefRefPtr<CefBrowser> target = client_->Find(browser);
  if (!target) return false;
  CefPostTask(TID_UI, std::function<void()>([target] { target->GetHost()->CloseBrowser(true); }));
  return WaitFor(browser, "closed");
}

// Wakes all waiters, since they share one condition variable but look for different events. The
// caller must not hold lock_, which is not recursive.
void BridgeSession::Record(int browser, const std::string& event) {
  std::lock_guard<std::mutex> hold(lock_);
  events_[browser].push_back(event);
  changed_.notify_all();
}

std::vector<std::string> BridgeSession::Events(int browser) {
  std::lock_guard<std::mutex> hold(lock_);
  return events_[browser];
}

// Looks through the whole history, so an event recorded before the call satisfies it at once. To
// see a repeated event, compare Count instead.
bool BridgeSession::WaitFor(int browser, const std::string& event, int timeout_ms) {
  std::unique_lock<std::mutex> hold(lock_);
  return changed_.wait_for(hold, std::chrono::milliseconds(timeout_ms), [&] {
    const auto& events = events_[browser];
    return std::find(events.begin(), events.end(), event) != events.end();
  });
}

// The search starts at the oldest event on each wake-up, so an earlier match wins over a newer
// one.
std::string BridgeSession::WaitForPrefix(int browser, const std::string& prefix, int timeout_ms) {
  std::unique_lock<std::mutex> hold(lock_);
  std::string found;
  changed_.wait_for(hold, std::chrono::milliseconds(timeout_ms), [&] {
    for (const auto& event : events_[browser]) {
      if (event.rfind(prefix, 0) == 0) {
        found = event;
        return true;
      }
    }
    return false;
  });
  return found;
}

size_t BridgeSession::Count(int browser, const std::string& event) {
  std::lock_guard<std::mutex> hold(lock_);
  const auto& events = events_[browser];
  return std::count(events.begin(), events.end(), event);
}

// Picks the write_preferences messages whose first argument is a string and undoes Quote. The
// "case" and "result" markers that SplitCases reads are such messages too, so they are included.
std::vector<std::string> BridgeSession::Marks(int browser) {
  const std::string prefix = "write_preferences(\"";
  std::vector<std::string> marks;
  for (const std::string& event : Events(browser)) {
    // The 2 leaves room for the closing quote and parenthesis, so the subtraction below cannot
    // wrap. An empty mark has exactly 19 + 2 characters and gives "".
    if (event.rfind(prefix, 0) != 0 || event.size() < prefix.size() + 2) continue;
    std::string text;
    const std::string quoted = event.substr(prefix.size(), event.size() - prefix.size() - 2);
    for (size_t i = 0; i < quoted.size(); ++i) {
      // Skips the backslash and takes the next character as it is, so a\"b gives a"b and a doubled
      // backslash gives one.
      if (quoted[i] == '\\' && i + 1 < quoted.size()) ++i;
      text += quoted[i];
    }
    marks.push_back(text);
  }
  return marks;
}

// Builds the text as it would be recorded instead of decoding events, so the message must have
// this string as its sole argument.
bool BridgeSession::WaitForMark(int browser, const std::string& text, int timeout_ms) {
  std::string quoted = "write_preferences(" + Quote(text) + ")";
  return WaitFor(browser, quoted, timeout_ms);
}

std::string BridgeSession::ReadLog() const { return ReadFile(folder_ + "/engine_log.txt"); }

std::string BridgeSession::ReadClipboard() const { return ReadFile(folder_ + "/clipboard"); }

}  // namespace bridgetest
