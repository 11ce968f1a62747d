// TSLauncher in real renderhost processes: which pages get it, which calls its functions
// accept, and exactly what each accepted call sends.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "support/bridge/BridgeSession.h"

namespace {

using bridgetest::BridgeSession;
using bridgetest::ExpectedCase;

// The order matters: the page prints names, types and outcomes as single lines in this order, and
// the tests compare whole lines.
const std::vector<std::string> kFunctionNames = {
    "writePreferences", "readPreferences", "backupPreferences", "startGame",
    "createGameInstance", "setLogListener", "removeLogListener", "getSystemInfo",
    "setClipboard", "openDirectory", "openFile", "getFileInfo", "openFileDialog",
    "openLogWindow", "setReinstanceCallbacks", "searchPage", "stopSearch", "logEvent",
    "startHeartbeat", "disableAnalytics", "markInteractedWith", "sha1", "extractFile"};

// Puts commas between the parts only: {"a", "b"} gives "a,b", and no parts give an empty text.
std::string Joined(const std::vector<std::string>& parts) {
  std::string text;
  for (size_t i = 0; i < parts.size(); ++i) text += (i ? "," : "") + parts[i];
  return text;
}

TEST(BridgeCallsTest, LauncherPagesGetTheFunctionsAndOtherPagesCannotUseThem) {
  BridgeSession session;
  ASSERT_TRUE(session.Run([](BridgeSession& s) {
    const std::string functions = "console: functions " + Joined(kFunctionNames);
    // The 23 here and in the second half has to match the length of kFunctionNames, so a new
    // function changes all three.
    const std::string types = "console: types " + Joined(std::vector<std::string>(23, "function"));

    int launcher = s.Open("korvan://launcher/functions.html");
    // The page prints this last, so the lines counted below have already arrived.
    ASSERT_TRUE(s.WaitFor(launcher, "console: done"));
    EXPECT_EQ(s.Count(launcher, functions), 1u);
    EXPECT_EQ(s.Count(launcher, types), 1u);
    // Two functions answer at once; openFile without its callback and an empty search throw.
    EXPECT_EQ(s.Count(launcher,
                      "console: outcomes undefined,undefined,undefined,undefined,undefined,"
                      "undefined,undefined,undefined,true,undefined,threw Invalid arguments to "
                      "OpenFile or OpenDirectory.,undefined,undefined,undefined,undefined,"
                      "threw Search string cannot be empty.,undefined,undefined,undefined,"
                      "undefined,undefined,\"11f6ad8ec52a2984abaafd7c3b516503785c2072\","
                      "undefined"),
              1u)
        << ::testing::PrintToString(s.Events(launcher));

    // Same scheme, different host. The functions are there, yet each one returns undefined, even
    // openFile and searchPage, which threw on the launcher's page.
    int other = s.Open("korvan://other/functions.html");
    ASSERT_TRUE(s.WaitFor(other, "console: done"));
    EXPECT_EQ(s.Count(other, functions), 1u);
    EXPECT_EQ(s.Count(other, types), 1u);
    EXPECT_EQ(s.Count(other, "console: outcomes " +
                                 Joined(std::vector<std::string>(23, "undefined"))),
              1u)
        << ::testing::PrintToString(s.Events(other));
    // An accepted call would appear among the events under its message's name. Allowing only the
    // page's creation, its loading and its console output proves that nothing was sent.
    for (const std::string& event : s.Events(other)) {
      EXPECT_TRUE(event == "created" || event.rfind("console: ", 0) == 0 ||
                  event.rfind("load_", 0) == 0)
          << event;
    }
  }));
}

// Outcomes as the page words them: "returned" with the value, or "threw" with the message.
const char kUndefined[] = "returned undefined";
const char kOpenPathError[] = "threw Invalid arguments to OpenFile or OpenDirectory.";
// The rest of an add_game_instance message when the settings name nothing: absent values go out as
// null, 0 or false. The text before it holds the callback's number, which differs from case to
// case.
const char kNoGameSettings[] = "null, null, null, null, null, null, 0, false, false, null, null)";

// The page runs the cases and reports each by name. Every entry gives the name, the messages the
// call should send to the browser process and its outcome. An empty message list means nothing may
// be sent, whether the call was refused or answered on the spot as sha1 is.
TEST(BridgeCallsTest, ArgumentsDecideWhetherACallIsTakenAndWhatItSends) {
  // The order must be kept, because callback numbers count up as calls are accepted. A refused
  // call uses none: readPreferences gets 0, the text argument is turned down, and the next call
  // gets 1. Each family counts for itself, but openFile and openDirectory share one count, giving
  // 0 and 1. Refusals are mostly silent and return undefined; the path functions, a bad dialog
  // mode and an empty search throw. Surplus arguments are ignored, and an empty string is still a
  // string, so writePreferences sends it. The digest for "sha1 empty" is the SHA-1 of no bytes.
  const std::vector<ExpectedCase> expected = {
      {"writePreferences empty", {"write_preferences(\"\")"}, kUndefined},
      {"writePreferences number", {}, kUndefined},
      {"writePreferences none", {}, kUndefined},
      {"writePreferences extra", {"write_preferences(\"a\")"}, kUndefined},
      {"backupPreferences function", {}, kUndefined},
      {"backupPreferences text", {"backup_preferences(\"b\")"}, kUndefined},
      {"readPreferences first", {"read_preferences(0)"}, kUndefined},
      {"readPreferences text", {}, kUndefined},
      {"readPreferences second", {"read_preferences(1)"}, kUndefined},
      {"startGame string", {}, kUndefined},
      {"startGame none", {}, kUndefined},
      {"startGame fraction", {}, kUndefined},
      {"startGame two", {"start_game_instance(1)"}, kUndefined},
      {"startGame 7", {"start_game_instance(7)"}, kUndefined},
      {"createGameInstance none", {}, kUndefined},
      {"createGameInstance number", {}, kUndefined},
      {"createGameInstance empty", {std::string("add_game_instance(0, ") + kNoGameSettings}, kUndefined},
      {"createGameInstance full",
       {"add_game_instance(1, {gameDir: \"/g\"}, {}, {id: \"1.0\"}, [{name: \"lib\"}], "
        "[\"--a\"], [\"-X\"], 200, true, true, \"t\", {k: \"v\"})"},
       kUndefined},
      {"createGameInstance type", {std::string("add_game_instance(2, ") + kNoGameSettings}, kUndefined},
      {"createGameInstance type number", {std::string("add_game_instance(3, ") + kNoGameSettings},
       kUndefined},
      {"setReinstanceCallbacks empty", {"reinstance_games()"}, kUndefined},
      {"setReinstanceCallbacks null", {}, kUndefined},
      {"setReinstanceCallbacks number", {}, kUndefined},
      {"setLogListener", {"register_game_instance_log_listener(3)"}, kUndefined},
      {"setLogListener text id", {}, kUndefined},
      {"setLogListener fraction", {}, kUndefined},
      {"setLogListener no function", {}, kUndefined},
      {"removeLogListener", {}, kUndefined},
      {"setClipboard null", {}, kUndefined},
      {"setClipboard empty", {}, "returned true"},
      {"setClipboard text", {}, "returned true"},
      {"openDirectory no callback", {}, kOpenPathError},
      {"openFile number", {}, kOpenPathError},
      {"openFile text callback", {}, kOpenPathError},
      {"openFile", {"open_text_file(0, \"/a\")"}, kUndefined},
      {"openDirectory", {"open_directory(1, \"/b\")"}, kUndefined},
      {"getFileInfo no callback", {}, kUndefined},
      {"getFileInfo number", {}, kUndefined},
      {"getFileInfo", {"get_file_info(0, \"x\")"}, kUndefined},
      {"getSystemInfo", {"get_system_info(0)"}, kUndefined},
      {"getSystemInfo none", {}, kUndefined},
      {"openFileDialog undefined", {}, kUndefined},
      {"openFileDialog string", {}, kUndefined},
      {"openFileDialog minimal", {"open_file_dialog(0, \"\", \"\", [], 0, false)"}, kUndefined},
      {"openFileDialog bad mode", {}, "threw Invalid config provided to openFileDialog(); Invalid mode."},
      {"openLogWindow", {"open_log_window(3)"}, kUndefined},
      {"openLogWindow fraction", {}, kUndefined},
      {"openLogWindow text", {}, kUndefined},
      {"searchPage empty", {}, "threw Search string cannot be empty."},
      {"searchPage", {"search_page(\"a\", true, false, true)"}, kUndefined},
      {"searchPage short", {}, kUndefined},
      {"searchPage numbers", {}, kUndefined},
      {"stopSearch", {"stop_search()"}, kUndefined},
      {"logEvent nulls", {"log_analytics_event(0, \"startup\", {})"}, kUndefined},
      {"logEvent fail left out", {}, kUndefined},
      {"logEvent number event", {}, kUndefined},
      {"logEvent null properties", {}, kUndefined},
      {"logEvent array", {"log_analytics_event(1, \"x\", [1])"}, kUndefined},
      {"startHeartbeat", {"start_heartbeat()"}, kUndefined},
      {"markInteractedWith", {"mark_interacted_with()"}, kUndefined},
      {"disableAnalytics", {"disable_analytics()"}, kUndefined},
      {"sha1 empty", {}, "returned \\\"da39a3ee5e6b4b0d3255bfef95601890afd80709\\\""},
      {"sha1 non-ASCII", {}, "returned \\\"db4c57abec19a88a06ca0295d34b7dda8c91220c\\\""},
      {"sha1 number", {}, kUndefined},
      {"extractFile", {"extract_file(0, \"a.txt\", \"/b\")"}, kUndefined},
      {"extractFile no callback", {}, kUndefined},
      {"extractFile function second", {}, kUndefined},
      {"extractFile again", {"extract_file(1, \"c\", \"/d\")"}, kUndefined},
  };

  BridgeSession session;
  ASSERT_TRUE(session.Run([&](BridgeSession& s) {
    int page = s.Open("korvan://launcher/cases.html");
    // The mark follows the last case, so the events read next cover the whole table.
    ASSERT_TRUE(s.WaitForMark(page, "cases done"));
    // Checks the recorded events against the table, messages and outcomes alike.
    bridgetest::ExpectCases(s.Events(page), expected);
  }));
  // setClipboard sends no message, so its effect is checked here, after the session. The text is
  // "clip é" in UTF-8, from the last accepted call; the empty text set before it has been
  // replaced, and the refused null changed nothing.
  EXPECT_EQ(session.ReadClipboard(), "clip \xC3\xA9");
}

}  // namespace
