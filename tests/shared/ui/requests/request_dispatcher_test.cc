/*
 * Sends requests by name with JSON arguments through the dispatcher and checks which are handled,
 * dropped or ignored. In these tests `Send` returns false for an unknown name only; a known
 * request gives true even if it is dropped for the page's address or its arguments. The outcome is
 * therefore judged by what it leaves behind: messages to the browser, dialogs, files, opened log
 * windows and log lines. `kRequests` is compared with the dispatcher's own names and then replayed
 * from foreign pages.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "DispatcherFixture.h"

namespace uitest {
namespace {

// The order counts, because the list is compared with `RequestNames()` element by element. A new
// request has to be entered here at the same position.
const std::vector<std::string> kRequests = {
    "open_file_dialog",    "add_game_instance",  "start_game_instance",
    "register_game_instance_log_listener",        "get_system_info",
    "write_preferences",   "backup_preferences", "read_preferences",
    "reinstance_games",    "open_log_window",    "search_page",
    "stop_search",         "log_analytics_event", "start_heartbeat",
    "disable_analytics",   "mark_interacted_with", "open_directory",
    "open_text_file",      "extract_file",       "get_file_info"};

// Names of what reached |browser|'s renderer, in order.
std::vector<std::string> Sent(const PageBrowser& browser) {
  std::vector<std::string> names;
  for (const auto& message : browser.Messages()) names.push_back(message.name);
  return names;
}

TEST_F(DispatcherTest, TwentyRequestsInTheirOrder) {
  EXPECT_EQ(RequestDispatcher::RequestNames(), kRequests);
}

TEST_F(DispatcherTest, NamesMatchExactly) {
  CefRefPtr<PageBrowser> browser = new PageBrowser();
  // Near misses of a real name by case, space or length, then an empty name and a name that
  // travels the other way, from the launcher to the page.
  for (const char* name :
       {"Write_preferences", "WRITE_PREFERENCES", "write_preferences ", " write_preferences",
        "write_preference", "write_preferences_", "", "game_callback"}) {
    EXPECT_FALSE(Send(browser, name, R"(["x"])")) << name;
  }
  EXPECT_FALSE(fs::exists(workDir_ / "launcher_profiles.json"));
  EXPECT_TRUE(browser->Messages().empty());
  // An unknown name passes without a log line, unlike a known request with bad arguments.
  EXPECT_TRUE(LogLinesWith("shared/ui/RequestDispatcher").empty());
}

// One case per request: what the page sends and what shows that it was acted on.
TEST_F(DispatcherTest, EveryRequestReachesItsHandler) {
  CefRefPtr<PageBrowser> browser = new PageBrowser();
  WriteFile(workDir_ / "notes.txt", "n");
  uiProvider_.entries["page.html"] = "page";

  EXPECT_TRUE(Send(browser, "open_file_dialog", R"([3, "Save", "", ["*.txt"], 0, false])"));
  ASSERT_EQ(browser->Dialogs().size(), 1u);
  EXPECT_EQ(browser->Dialogs()[0].mode, 3);

  // The list is incomplete, but its callback id is enough for the handler to answer, which shows
  // that it was reached. The exact comparison also shows that the dialog request has sent no
  // message so far.
  EXPECT_TRUE(Send(browser, "add_game_instance", "[9]"));
  EXPECT_EQ(Sent(*browser), std::vector<std::string>{"game_callback"});

  // The request above was refused, so there is no instance 0. These two lines show only that the
  // names are accepted.
  EXPECT_TRUE(Send(browser, "start_game_instance", "[0]"));
  EXPECT_TRUE(Send(browser, "register_game_instance_log_listener", "[0]"));

  EXPECT_TRUE(Send(browser, "get_system_info", "[11]"));
  ASSERT_EQ(browser->MessagesNamed("system_info_callback").size(), 1u);
  EXPECT_EQ(browser->MessagesNamed("system_info_callback")[0].arguments->GetInt(0), 11);

  // The later `read_preferences` must return this text, so the backup in between may not touch the
  // file.
  EXPECT_TRUE(Send(browser, "write_preferences", R"(["{\"a\": 1}"])"));
  EXPECT_EQ(ReadFile(workDir_ / "launcher_profiles.json"), R"({"a": 1})");
  EXPECT_TRUE(Send(browser, "backup_preferences", R"(["copy"])"));
  EXPECT_EQ(ReadFile(workDir_ / "launcher_profiles.json.backup"), "copy");
  EXPECT_TRUE(Send(browser, "read_preferences", "[12]"));
  ASSERT_EQ(browser->MessagesNamed("read_preferences_callback").size(), 1u);
  EXPECT_EQ(browser->MessagesNamed("read_preferences_callback")[0].arguments->GetString(2),
            R"({"a": 1})");

  EXPECT_TRUE(Send(browser, "reinstance_games"));
  EXPECT_EQ(browser->MessagesNamed("reinstance_callback").size(), 1u);

  EXPECT_TRUE(Send(browser, "open_log_window", "[-4]"));
  // The negative id is handed on unchanged.
  EXPECT_EQ(logWindows_, std::vector<int>{-4});
  EXPECT_TRUE(Send(browser, "search_page", R"(["word", false, true, false])"));
  ASSERT_EQ(browser->Finds().size(), 1u);
  EXPECT_EQ(browser->Finds()[0].text, "word");
  // Of the three flags only the second was sent as true, so a mix-up in their order would show
  // here.
  EXPECT_TRUE(browser->Finds()[0].matchCase);
  EXPECT_TRUE(Send(browser, "stop_search"));
  EXPECT_EQ(browser->StopFindings(), std::vector<bool>{true});

  EXPECT_TRUE(Send(browser, "log_analytics_event", R"([13, "startup", {}])"));
  EXPECT_TRUE(Send(browser, "start_heartbeat"));
  EXPECT_TRUE(analytics_->started);
  EXPECT_TRUE(Send(browser, "mark_interacted_with"));
  EXPECT_TRUE(Send(browser, "disable_analytics"));
  EXPECT_FALSE(analytics_->enabled);
  ASSERT_EQ(browser->MessagesNamed("analytics_callback").size(), 1u);

  EXPECT_TRUE(Send(browser, "open_directory", R"([14, ")" + workDir_.string() + R"("])"));
  EXPECT_TRUE(Send(browser, "open_text_file", R"([15, ")" + (workDir_ / "notes.txt").string() +
                                                  R"("])"));
  auto opened = browser->MessagesNamed("open_file_callback");
  ASSERT_EQ(opened.size(), 2u);
  EXPECT_EQ(opened[0].arguments->GetInt(0), 14);
  EXPECT_TRUE(opened[0].arguments->GetBool(1));
  EXPECT_EQ(opened[1].arguments->GetInt(0), 15);
  EXPECT_TRUE(opened[1].arguments->GetBool(1));

  EXPECT_TRUE(Send(browser, "extract_file",
                   R"([16, "page.html", ")" + (workDir_ / "copy.html").string() + R"("])"));
  // The copy is made on another thread, so its reply has to arrive before the file is read.
  ASSERT_TRUE(browser->WaitForCount("extract_file_callback", 1));
  EXPECT_EQ(ReadFile(workDir_ / "copy.html"), "page");

  EXPECT_TRUE(Send(browser, "get_file_info", R"([17, "notes.txt"])"));
  ASSERT_EQ(browser->MessagesNamed("file_info_callback").size(), 1u);
  EXPECT_EQ(browser->MessagesNamed("file_info_callback")[0]
                .arguments->GetDictionary(1)
                ->GetString("type"),
            "file");
  // Also holds for the incomplete `add_game_instance`, which was answered through its callback and
  // not logged as ignored.
  EXPECT_TRUE(LogLinesWith("shared/ui/RequestDispatcher").empty());
}

TEST_F(DispatcherTest, RequestsFromOtherPagesAreDropped) {
  const std::vector<std::string> foreign = {
      "https://evil.example/launcher/",  "korvan://launcherx/launcher.html",
      "korvan://versions/installed/",    "korvan://other/korvan://launcher/",
      "about:blank",                     "",
      "korvan://launcher",               "file:///korvan://launcher/"};
  for (const std::string& url : foreign) {
    SCOPED_TRACE(url);
    // The log line is counted per window identifier, so each address gets a browser of its own.
    CefRefPtr<PageBrowser> browser = new PageBrowser(url);
    for (const std::string& name : kRequests) EXPECT_TRUE(Send(browser, name, R"([1, "x"])"));
    // The arguments in the loop above don't fit this request, which takes a single text. This list
    // does, so only the page's address can stop the write.
    EXPECT_TRUE(Send(browser, "write_preferences", R"(["taken over"])"));
    EXPECT_TRUE(browser->Messages().empty());
    EXPECT_TRUE(browser->Dialogs().empty());
    // Logged once for the window, however often it asks.
    EXPECT_EQ(LogLinesWith("every further request of window " +
                           std::to_string(browser->GetIdentifier()) + ":")
                  .size(),
              1u);
  }
  // Shows that none of the well-formed writes above got through.
  EXPECT_FALSE(fs::exists(workDir_ / "launcher_profiles.json"));
  EXPECT_TRUE(logWindows_.empty());

  // The same window is served again once it shows a launcher page.
  CefRefPtr<PageBrowser> browser = new PageBrowser("https://evil.example/");
  EXPECT_TRUE(Send(browser, "get_system_info", "[1]"));
  // The address is looked at anew for each request, not once for the window. A fragment after the
  // launcher's prefix does no harm.
  browser->SetUrl("korvan://launcher/log.html#!/log?token=3");
  EXPECT_TRUE(Send(browser, "get_system_info", "[2]"));
  // Two requests, one answer: the first was dropped, not kept until the window showed a launcher
  // page.
  EXPECT_EQ(Sent(*browser), std::vector<std::string>{"system_info_callback"});
}

TEST_F(DispatcherTest, MalformedArgumentListsAreIgnored) {
  struct Case {
    std::string name;
    std::string arguments;
  };
  // The rows break the number of arguments, their kind or, for dialog modes 7 and -1, the range. A
  // number doesn't pass for a flag, nor `true`, `null` or 0.5 for an integer. Neither
  // `add_game_instance` row has an integer callback id, so there is nothing to answer through.
  const std::vector<Case> cases = {
      {"open_file_dialog", "[]"},
      {"open_file_dialog", R"([0, "t", "", [], 0])"},
      {"open_file_dialog", R"([0, "t", "", [], 0, false, 1])"},
      {"open_file_dialog", R"(["0", "t", "", [], 0, false])"},
      {"open_file_dialog", R"([0, ["t"], "", [], 0, false])"},
      {"open_file_dialog", R"([0, "t", "", [["*.txt"]], 0, false])"},
      {"open_file_dialog", R"([0, "t", "", "*.txt", 0, false])"},
      {"open_file_dialog", R"([0, "t", "", [], 0, 1])"},
      {"open_file_dialog", R"([7, "t", "", [], 0, false])"},
      {"open_file_dialog", R"([-1, "t", "", [], 0, false])"},
      {"add_game_instance", "[]"},
      {"add_game_instance", R"(["5", {}, {}, {}, [], [], [], 0, false, false, null, {}])"},
      {"start_game_instance", "[]"},
      {"start_game_instance", R"(["0"])"},
      {"start_game_instance", "[0.5]"},
      {"register_game_instance_log_listener", "[null]"},
      {"get_system_info", "[]"},
      {"get_system_info", R"([[1]])"},
      {"write_preferences", "[]"},
      {"write_preferences", "[1]"},
      {"write_preferences", R"([["nested"]])"},
      {"write_preferences", R"(["a", "b"])"},
      {"backup_preferences", R"([{"a": 1}])"},
      {"read_preferences", R"(["1"])"},
      {"open_log_window", "[true]"},
      {"search_page", R"(["x", true, true])"},
      {"search_page", R"([["x"], true, true, true])"},
      {"search_page", R"(["x", 1, 0, 1])"},
      {"log_analytics_event", "[1]"},
      {"log_analytics_event", R"([1, ["startup"], {}])"},
      {"log_analytics_event", R"([1, "startup", {}, 4])"},
      {"open_directory", "[1]"},
      {"open_directory", R"([1, ["/tmp"]])"},
      {"open_text_file", R"(["1", "/tmp/x"])"},
      {"extract_file", R"([1, "page.html"])"},
      {"extract_file", R"([1, "page.html", ["/tmp/x"]])"},
      {"get_file_info", R"([1, 2])"},
      {"get_file_info", R"([1, {"path": "x"}])"},
  };
  CefRefPtr<PageBrowser> browser = new PageBrowser();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name + " " + c.arguments);
    // True although the request is ignored, because its name is known.
    EXPECT_TRUE(Send(browser, c.name, c.arguments));
    EXPECT_FALSE(LogLinesWith("Ignoring " + c.name + " request: ").empty());
  }
  // Work posted to the IO thread could still send a message, so its queue is drained before the
  // lists are expected to be empty.
  threads_->Flush(TID_IO);
  EXPECT_TRUE(browser->Messages().empty());
  EXPECT_TRUE(browser->Dialogs().empty());
  EXPECT_TRUE(browser->Finds().empty());
  EXPECT_TRUE(logWindows_.empty());
  EXPECT_FALSE(fs::exists(workDir_ / "launcher_profiles.json"));
  // Opening something would have left a record in this file.
  EXPECT_FALSE(fs::exists(openerRecord_));

  // Requests that read nothing take whatever comes with them.
  EXPECT_TRUE(Send(browser, "stop_search", R"([1, [2], {"3": 4}])"));
  EXPECT_EQ(browser->StopFindings().size(), 1u);
  // A list that carries the callback id is answered through it, whatever else is wrong.
  EXPECT_TRUE(Send(browser, "add_game_instance", R"([5, "x"])"));
  // The 5 in front is a usable callback id, so the failure goes to the page, where the rows above
  // could only be logged.
  EXPECT_EQ(Sent(*browser), std::vector<std::string>{"game_callback"});
}

TEST_F(DispatcherTest, AnalyticsEventWithoutProperties) {
  CefRefPtr<PageBrowser> browser = new PageBrowser();
  // The properties may be missing or, as in the next request, a list instead of an object; the
  // event is still answered as known.
  EXPECT_TRUE(Send(browser, "log_analytics_event", R"([1, "startup"])"));
  EXPECT_TRUE(Send(browser, "log_analytics_event", R"([2, "login", [1, 2]])"));
  auto replies = browser->MessagesNamed("analytics_callback");
  ASSERT_EQ(replies.size(), 2u);
  EXPECT_TRUE(replies[0].arguments->GetBool(1));
  EXPECT_TRUE(replies[1].arguments->GetBool(1));
}

}  // namespace
}  // namespace uitest
