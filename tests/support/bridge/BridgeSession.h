// An engine session whose renderers are the real renderhost: pages are served under
// korvan://launcher/ and korvan://other/, every message a renderer sends and every console
// line is recorded per window, and the test answers as the browser host would.
#ifndef TESTS_SUPPORT_BRIDGE_BRIDGESESSION_H_
#define TESTS_SUPPORT_BRIDGE_BRIDGESESSION_H_

#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "include/cef_app.h"
#include "include/cef_browser.h"
#include "include/cef_client.h"
#include "include/cef_values.h"

namespace bridgetest {

// Values in a compact, typed text: 5, 2.5d, "text", true, null, [..], {key:..}, bin(n).
std::string Describe(CefRefPtr<CefValue> value);
// name(argument, argument, ...)
std::string Describe(CefRefPtr<CefProcessMessage> message);

// What one run() of a test page sent between its two markers, and how the call ended
// ("returned <value>" or "threw <message>").
struct CaseOutcome {
  std::vector<std::string> requests;
  std::string result;
};
// The cases of a page's events, by label.
std::map<std::string, CaseOutcome> SplitCases(const std::vector<std::string>& events);

struct ExpectedCase {
  std::string label;
  std::vector<std::string> requests;
  std::string result;
};
// Every expected case ran as expected, and no other case ran.
void ExpectCases(const std::vector<std::string>& events, const std::vector<ExpectedCase>& expected);

class BridgeClient;

class BridgeSession {
 public:
  // The renderhost with the bridge's test pages.
  BridgeSession();
  // |child| is the renderer program; pages come from the folder |pages|.
  BridgeSession(std::string child, std::string pages);
  ~BridgeSession();

  // Runs the engine on this thread and |scenario| on a driver thread; then closes every window.
  // False when the session did not end in time.
  bool Run(const std::function<void(BridgeSession&)>& scenario);

  // Opens a window (a renderer process of its own) on |url|; its browser id.
  int Open(const std::string& url);
  CefRefPtr<CefBrowser> Browser(int browser);
  void Send(int browser, const std::string& name,
            const std::function<void(CefRefPtr<CefListValue>)>& fill = nullptr);
  // The arguments as a JSON array: whole numbers within int32 become integers.
  void SendJson(int browser, const std::string& name, const std::string& arguments);

  // What window |browser| sent, in order: messages as Describe gives them, console lines as
  // "console: text", "load_start url" and "load_error code url" of its loads.
  std::vector<std::string> Events(int browser);
  bool WaitFor(int browser, const std::string& event, int timeout_ms = 30000);
  // Waits for the first event that starts with |prefix|; that event, or "" after the time-out.
  std::string WaitForPrefix(int browser, const std::string& prefix, int timeout_ms = 30000);
  size_t Count(int browser, const std::string& event);
  // The texts of the page's mark() calls, in order.
  std::vector<std::string> Marks(int browser);
  // Waits until the page has marked |text|.
  bool WaitForMark(int browser, const std::string& text, int timeout_ms = 30000);

  using RequestHook = std::function<void(CefRefPtr<CefBrowser>, CefRefPtr<CefProcessMessage>)>;
  using CloseHook = std::function<void(CefRefPtr<CefBrowser>)>;
  // |hook| runs on the UI thread for every message a renderer sends, after it was recorded.
  void OnRequest(RequestHook hook);
  // |hook| runs on the UI thread when a window has closed.
  void OnClose(CloseHook hook);
  // Closes window |browser|; true once it has gone.
  bool Close(int browser);

  std::string ReadLog() const;
  // The clipboard's text, which the session keeps in a file of its own.
  std::string ReadClipboard() const;
  const std::string& folder() const { return folder_; }

 private:
  friend class BridgeClient;
  void Record(int browser, const std::string& event);
  RequestHook request_hook();
  CloseHook close_hook();

  const std::string child_;
  const std::string pages_;
  std::string folder_;
  CefRefPtr<BridgeClient> client_;
  std::mutex lock_;
  std::condition_variable changed_;
  std::map<int, std::vector<std::string>> events_;
  RequestHook request_hook_;
  CloseHook close_hook_;
};

}  // namespace bridgetest

#endif  // TESTS_SUPPORT_BRIDGE_BRIDGESESSION_H_
