// The file dialog function and the subscriptions of game callbacks and log listeners, in real
// renderhost processes.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "support/bridge/BridgeSession.h"

namespace {

using bridgetest::BridgeSession;
using bridgetest::ExpectedCase;
using Strings = std::vector<std::string>;

// The outcome expected of a call that does not throw. It says nothing about whether a request was
// sent: the "null" case below returns the same and sends none.
const char kUndefined[] = "returned undefined";

// Builds the complete text of the error, so that a case names just the reason that differs. The
// wording has to match the bridge's own message to the letter.
std::string ConfigError(const std::string& reason) {
  return "threw Invalid config provided to openFileDialog(); " + reason;
}

TEST(BridgeDialogTest, ConfigurationIsCheckedKeyByKey) {
  // Each row holds the case's name, the requests it sends and its outcome. The rejected
  // configurations send nothing. The first number of a request is the mode, not a token, so plain
  // single-file cases repeat 0, and read_file differs from them in the last flag. "mode bad, no
  // onSuccess" fixes the order of the checks: with both keys wrong, the mode is reported.
  const std::vector<ExpectedCase> expected = {
      {"read_file", {"open_file_dialog(0, \"\", \"\", [], 0, true)"}, kUndefined},
      {"open_multiple_files", {"open_file_dialog(1, \"\", \"\", [], 0, false)"}, kUndefined},
      {"open_folder", {"open_file_dialog(2, \"\", \"\", [], 0, false)"}, kUndefined},
      {"save_file full", {"open_file_dialog(3, \"T\", \"/p/q\", [\"a\", \"b\"], 1, false)"}, kUndefined},
      {"mode empty", {}, ConfigError("Invalid mode.")},
      {"mode number", {}, ConfigError("Invalid mode.")},
      {"mode case", {}, ConfigError("Invalid mode.")},
      {"mode bad, no onSuccess", {}, ConfigError("Invalid mode.")},
      {"no onSuccess", {}, ConfigError("Missing or invalid onSuccess callback.")},
      {"onSuccess number", {}, ConfigError("Missing or invalid onSuccess callback.")},
      {"onCancelled number", {}, ConfigError("Invalid onCancelled callback.")},
      {"onCancelled undefined", {}, ConfigError("Invalid onCancelled callback.")},
      {"title number", {}, ConfigError("Invalid title.")},
      {"title undefined", {}, ConfigError("Invalid title.")},
      {"path number", {}, ConfigError("Invalid path.")},
      {"path empty", {"open_file_dialog(0, \"\", \"\", [], 0, false)"}, kUndefined},
      {"filters string", {}, ConfigError("Invalid filters.")},
      {"filters element", {}, ConfigError("Invalid filters[1].")},
      {"filters empty", {"open_file_dialog(0, \"\", \"\", [], 0, false)"}, kUndefined},
      {"selectedFilter fraction", {}, ConfigError("Invalid selectedFilter.")},
      {"selectedFilter beyond", {"open_file_dialog(0, \"\", \"\", [\"a\"], 7, false)"}, kUndefined},
      {"null", {}, kUndefined},
  };
  BridgeSession session;
  ASSERT_TRUE(session.Run([&](BridgeSession& s) {
    int page = s.Open("korvan://launcher/dialog_config.html");
    ASSERT_TRUE(s.WaitForMark(page, "cases done"));
    bridgetest::ExpectCases(s.Events(page), expected);
  }));
}

// A dialog reply carries no token. Its fields are the selected filter, a flag for file contents,
// and then a list of paths, or with the flag set one path and the file's bytes. The steps check
// which filed function such a reply finds.
TEST(BridgeDialogTest, RepliesAreMatchedByWindowOncePerFiledEntry) {
  BridgeSession session;
  ASSERT_TRUE(session.Run([](BridgeSession& s) {
    int page = s.Open("korvan://launcher/dialog_replies.html");
    // Runs one exchange: wait until the page has reached the step, send the dialog replies, then
    // answer the system information request whose token is the step's index. That last reply comes
    // after the others, so the page has them behind it when it goes on.
    auto step = [&](int index, const std::function<void()>& replies) {
      ASSERT_TRUE(s.WaitForMark(page, "step " + std::to_string(index)));
      replies();
      s.SendJson(page, "system_info_callback", "[" + std::to_string(index) + "]");
    };
    step(0, [&] {
      ASSERT_TRUE(s.WaitFor(page, "get_system_info(0)"));
      // Two equal requests went out, yet the first reply takes the entry and the second finds
      // none: "/y" appears nowhere in the expected marks.
      EXPECT_EQ(s.Count(page, "open_file_dialog(0, \"\", \"\", [], 0, false)"), 2u);
      s.SendJson(page, "open_file_dialog_callback", R"([1, false, ["/x"]])");
      s.SendJson(page, "open_file_dialog_callback", R"([0, false, ["/y"]])");
    });
    step(1, [&] {
      // JSON has no binary type, so this reply is built by hand. The page gets the bytes "abc" as
      // base64, "YWJj", between the path and the filter 2.
      s.Send(page, "open_file_dialog_callback", [](CefRefPtr<CefListValue> arguments) {
        arguments->SetInt(0, 2);
        arguments->SetBool(1, true);
        arguments->SetString(2, "/f");
        arguments->SetBinary(3, CefBinaryValue::Create("abc", 3));
      });
    });
    // An empty list of paths is what means cancelled here; the flag stays false, as it does for a
    // successful choice without contents.
    step(2, [&] { s.SendJson(page, "open_file_dialog_callback", "[0, false, []]"); });
    // Cancelled without an onCancelled: nothing is called, and the entry is gone all the same.
    step(3, [&] { s.SendJson(page, "open_file_dialog_callback", "[0, false, []]"); });
    // Had the entry of step 3 stayed behind, this reply could have gone to it instead of the save
    // function.
    step(4, [&] { s.SendJson(page, "open_file_dialog_callback", R"([0, false, ["/s.txt"]])"); });
    ASSERT_TRUE(s.WaitForMark(page, "end"));
    EXPECT_EQ(s.Marks(page),
              (Strings{"step 0", "a ok [[\"/x\"],1]", "step 1", "read [\"/f\",\"YWJj\",2]",
                       "step 2", "c cancel []", "step 3", "step 4", "save [[\"/s.txt\"],0]",
                       "end"}));
  }));
}

TEST(BridgeDialogTest, LaterSubscriptionsReplaceEarlierOnes) {
  BridgeSession session;
  ASSERT_TRUE(session.Run([](BridgeSession& s) {
    int page = s.Open("korvan://launcher/listeners.html");
    ASSERT_TRUE(s.WaitForMark(page, "listeners set"));
    // Both registrations for instance 3 are sent on to the browser process; replacing the earlier
    // function happens in the page's process.
    EXPECT_EQ(s.Count(page, "register_game_instance_log_listener(3)"), 2u);
    EXPECT_EQ(s.Count(page, "register_game_instance_log_listener(99)"), 1u);
    EXPECT_EQ(s.Count(page, "reinstance_games()"), 2u);
    s.SendJson(page, "game_instance_log", R"([3, ["1", "game", "info", "main", "line", "g"]])");
    s.SendJson(page, "reinstance_callback", R"(["finished", [1]])");
    // Data that is not a list counts as no data.
    s.SendJson(page, "reinstance_callback", R"(["finished", 5])");
    // The same token is answered twice. The first reply uses up the entry, so "thrower" is marked
    // once, and the reply after the pair is still delivered.
    s.SendJson(page, "read_preferences_callback", R"([0, "", "{}"])");
    s.SendJson(page, "read_preferences_callback", R"([0, "", "{}"])");
    s.SendJson(page, "system_info_callback", "[0, 1]");
    ASSERT_TRUE(s.WaitForMark(page, "end [1]"));
    Strings marks = s.Marks(page);
    // Drops everything up to and including the mark. The + 1 needs the mark to be present, which
    // the wait above has established.
    marks.erase(marks.begin(), std::find(marks.begin(), marks.end(), "listeners set") + 1);
    EXPECT_EQ(marks, (Strings{"g [[[\"1\",\"game\",\"info\",\"main\",\"line\",\"g\"]]]",
                              "second finished [1]", "second finished []", "thrower", "end [1]"}));
  }));
}

TEST(BridgeDialogTest, LogEntriesReachTheListenerUnchanged) {
  BridgeSession session;
  ASSERT_TRUE(session.Run([](BridgeSession& s) {
    int page = s.Open("korvan://launcher/log_entries.html");
    ASSERT_TRUE(s.WaitForMark(page, "listening"));
    // A raw string, so the backslashes are JSON escapes. They cover a quote, a backslash, control
    // characters, an accented letter and a surrogate pair, next to a plain closing script tag.
    const std::string entry =
        R"(["1500000000001", "game", "info", "Render thread", "q\"b\\s\n\t\u0001 \u00e9\ud83d\ude00 </script>", "g"])";
    s.SendJson(page, "game_instance_log", "[4, " + entry + ", " + entry + "]");
    s.SendJson(page, "game_instance_log", "[4, " + entry + "]");
    // Entries with a number in them or with too few fields are passed on as they are; the listener
    // gets no filtered or padded list.
    s.SendJson(page, "game_instance_log", R"([4, [1, "x"], ["y"]])");
    s.SendJson(page, "system_info_callback", "[0, 1]");
    ASSERT_TRUE(s.WaitForMark(page, "end [1]"));
    // The page's own printing of the entry: the accented letter and the surrogate pair come back
    // as plain UTF-8, while the control character U+0001 stays escaped.
    const std::string expected =
        "[\"1500000000001\",\"game\",\"info\",\"Render thread\","
        "\"q\\\"b\\\\s\\n\\t\\u0001 \xC3\xA9\xF0\x9F\x98\x80 </script>\",\"g\"]";
    Strings marks = s.Marks(page);
    marks.erase(marks.begin(), std::find(marks.begin(), marks.end(), "listening") + 1);
    EXPECT_EQ(marks, (Strings{"log [" + expected + "," + expected + "]", "log [" + expected + "]",
                              "log [[1,\"x\"],[\"y\"]]", "end [1]"}));
  }));
}

}  // namespace
