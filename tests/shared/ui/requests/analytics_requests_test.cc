/*
 * Sends analytics requests through the dispatcher and checks both the reply to the page and the
 * state of the `analytics_` object behind it. An event is answered on `analytics_callback` with
 * the page's token and a flag for whether its name is known. The heartbeat, interaction and
 * opt-out requests send the page nothing, so they are judged by that object's fields and payloads.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "DispatcherFixture.h"

namespace uitest {
namespace {

TEST_F(DispatcherTest, AnalyticsEventsAreAnsweredAtOnce) {
  struct Case {
    std::string name;
    bool known;
  };
  // Names match exactly: another case, a trailing space or an empty name turns the flag false, yet
  // the event is still answered.
  const std::vector<Case> cases = {
      {"startup", true},        {"crash_detected", true}, {"launcher_heartbeat", true},
      {"Startup", false},       {"STARTUP", false},       {"", false},
      {"startup ", false},      {"unknown_event", false},
  };
  CefRefPtr<PageBrowser> browser = new PageBrowser();
  int token = 100;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_TRUE(Send(browser, "log_analytics_event",
                     "[" + std::to_string(token) + R"(, ")" + c.name + R"(", {"k": 1}])"));
    // Answered before the dispatcher returned.
    auto replies = browser->MessagesNamed("analytics_callback");
    ASSERT_FALSE(replies.empty());
    EXPECT_EQ(replies.back().arguments->GetSize(), 2u);
    EXPECT_EQ(replies.back().arguments->GetInt(0), token);
    EXPECT_EQ(replies.back().arguments->GetBool(1), c.known);
    ++token;
  }
  EXPECT_EQ(browser->MessagesNamed("analytics_callback").size(), cases.size());
}

TEST_F(DispatcherTest, HeartbeatAndOptOut) {
  CefRefPtr<PageBrowser> browser = new PageBrowser();
  EXPECT_TRUE(Send(browser, "start_heartbeat"));
  EXPECT_TRUE(Send(browser, "start_heartbeat"));
  EXPECT_TRUE(analytics_->started);
  EXPECT_TRUE(analytics_->enabled);
  EXPECT_TRUE(Send(browser, "mark_interacted_with"));
  EXPECT_TRUE(Send(browser, "mark_interacted_with"));
  CefRefPtr<CefDictionaryValue> payload = analytics_->LauncherHeartbeatPayload();
  EXPECT_TRUE(payload->GetBool("interacted"));
  // Building a payload clears the mark, so the two marks above show up in the first payload only.
  EXPECT_FALSE(analytics_->LauncherHeartbeatPayload()->GetBool("interacted"));
  EXPECT_TRUE(Send(browser, "disable_analytics"));
  EXPECT_FALSE(analytics_->enabled);
  EXPECT_TRUE(analytics_->started);
  // Opting out changes no answer to the page.
  EXPECT_TRUE(Send(browser, "log_analytics_event", R"([1, "login", {}])"));
  EXPECT_TRUE(browser->MessagesNamed("analytics_callback").back().arguments->GetBool(1));
  // The one message is the answer to `login`; the five requests before it sent nothing.
  EXPECT_EQ(browser->Messages().size(), 1u);
}

}  // namespace
}  // namespace uitest
