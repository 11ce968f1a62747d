// Replies and callbacks from the browser process reaching page functions in real renderhost
// processes: token matching, context release, navigation, the message routing, and value
// conversion in both directions.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "support/bridge/BridgeSession.h"

namespace {

using bridgetest::BridgeSession;
using Strings = std::vector<std::string>;

// The marks after |first|, |first| excluded.
Strings MarksAfter(BridgeSession& s, int page, const std::string& first) {
  Strings marks = s.Marks(page);
  auto start = std::find(marks.begin(), marks.end(), first);
  // A missing mark gives an empty list instead of stepping past the end, so the caller's
  // comparison fails and shows it.
  return start == marks.end() ? Strings() : Strings(start + 1, marks.end());
}

TEST(BridgeRepliesTest, EachReplyReachesTheFunctionOfItsOwnCall) {
  BridgeSession session;
  ASSERT_TRUE(session.Run([](BridgeSession& s) {
    int page = s.Open("korvan://launcher/pending.html");
    ASSERT_TRUE(s.WaitForMark(page, "pending sent"));
    // Each kind of request counts from 0 in a new renderer; open file and open directory share.
    for (const char* request :
         {"get_file_info(0, \"a\")", "get_file_info(1, \"b\")", "open_text_file(0, \"/f\")",
          "open_directory(1, \"/d\")", "read_preferences(0)", "extract_file(0, \"x\", \"/y\")",
          "get_system_info(0)"}) {
      EXPECT_EQ(s.Count(page, request), 1u) << request;
    }
    // The replies come in the reverse order of the requests. "info b" is marked first, which shows
    // that the token picks the function and not the order of filing.
    s.SendJson(page, "file_info_callback", R"([1, {"type": "file"}])");
    s.SendJson(page, "file_info_callback", R"([0, {"type": "none"}])");
    s.SendJson(page, "open_file_callback", "[1, true]");
    s.SendJson(page, "open_file_callback", "[0, false]");
    s.SendJson(page, "read_preferences_callback", R"([0, "", "{}"])");
    // The entry for token 0 was used up by the reply before, so "twice" must not show up in the
    // marks. The extract replies below repeat this with a failure first and a success second.
    s.SendJson(page, "read_preferences_callback", R"([0, "twice", ""])");
    s.SendJson(page, "extract_file_callback", R"([0, false, {"error": "cant_access_file"}])");
    s.SendJson(page, "extract_file_callback", "[0, true]");
    // Token 7 was not given out, and its reply has to pass without effect.
    s.SendJson(page, "file_info_callback", R"([7, {"type": "never asked"}])");
    // Sent last on purpose: once its mark is there, the replies before it have been handled, and a
    // mark they should not have caused would stand before "end".
    s.SendJson(page, "system_info_callback", R"([0, "end"])");
    ASSERT_TRUE(s.WaitForMark(page, "end [\"end\"]"));
    EXPECT_EQ(MarksAfter(s, page, "pending sent"),
              (Strings{"info b [{type:\"file\"}]", "info a [{type:\"none\"}]", "open d [true]",
                       "open f [false]", "prefs [\"\",\"{}\"]",
                       "extract [{error:\"cant_access_file\"}]", "end [\"end\"]"}));
    // The numbering goes on after a reply: the next read gets 1, although 0 is no longer in use.
    EXPECT_EQ(s.Count(page, "read_preferences(1)"), 1u);
  }));
}

// The second page runs in the same renderer as the first, so functions kept for the first page
// could still be found by their tokens. They have to be dropped together with the page's context.
TEST(BridgeRepliesTest, ReleasedPageLosesEveryKeptFunction) {
  BridgeSession session;
  std::string log;
  ASSERT_TRUE(session.Run([&](BridgeSession& s) {
    int page = s.Open("korvan://launcher/release_a.html");
    ASSERT_TRUE(s.WaitForMark(page, "b loaded"));
    // The replies the first page waited for arrive after it is gone.
    s.SendJson(page, "read_preferences_callback", R"([0, "", "{}"])");
    s.SendJson(page, "system_info_callback", "[0, {}]");
    s.SendJson(page, "file_info_callback", "[0, {}]");
    s.SendJson(page, "open_file_callback", "[0, true]");
    s.SendJson(page, "extract_file_callback", "[0, true]");
    s.SendJson(page, "analytics_callback", "[0, true]");
    // Game, log and reinstance functions stay filed over many messages instead of being used up by
    // one reply, so their removal with the page is checked separately.
    s.SendJson(page, "game_callback", R"([0, "ready", [1, "0", "0"]])");
    s.SendJson(page, "game_callback", "[0, \"failed\", [[]]]");
    s.SendJson(page, "game_instance_log", R"([1, ["0", "game", "info", "main", "line", "l"]])");
    s.SendJson(page, "reinstance_callback", R"(["ready", [{}]])");
    // The new page's own requests are answered; its token continues the renderer's numbering.
    s.SendJson(page, "open_file_dialog_callback", R"([0, false, ["/b"]])");
    // The number 1 and not 0 keeps a late reply to the old page from being taken for an answer to
    // the new one.
    ASSERT_TRUE(s.WaitFor(page, "get_system_info(1)"));
    s.SendJson(page, "system_info_callback", R"([1, "end"])");
    ASSERT_TRUE(s.WaitForMark(page, "b end [\"end\"]"));
    EXPECT_EQ(MarksAfter(s, page, "a filed"),
              (Strings{"b loaded", "b dialog [[\"/b\"],0]", "b end [\"end\"]"}));
    // The marks show what reached the new page. The log is read as well, since it is searched
    // below for traces of the old page's functions.
    log = s.ReadLog();
  }));
  // The text "late " stands for a function of the released page having run.
  EXPECT_EQ(log.find("late "), std::string::npos) << log;
}

TEST(BridgeRepliesTest, StepsThroughTheHistoryAreCancelledOtherNavigationsProceed) {
  BridgeSession session;
  ASSERT_TRUE(session.Run([](BridgeSession& s) {
    int page = s.Open("korvan://launcher/nav1.html");
    ASSERT_TRUE(s.WaitForMark(page, "nav2 loaded ?second"));
    // The history steps leave no marks of their own: no page is loaded a second time, and both
    // forward navigations arrive with their query intact.
    EXPECT_EQ(s.Marks(page), (Strings{"nav1 loaded", "nav2 loaded ?first", "nav2 loaded ?second"}));
    Strings loads;
    // Collects events of each load kind, not just starts, so an unexpected one makes the
    // comparison below fail too.
    for (const std::string& event : s.Events(page)) {
      if (event.rfind("load_", 0) == 0) loads.push_back(event);
    }
    // Three starts for three pages. A step through the history that had begun to load before it
    // was stopped would add a fourth.
    EXPECT_EQ(loads, (Strings{"load_start korvan://launcher/nav1.html",
                              "load_start korvan://launcher/nav2.html?first",
                              "load_start korvan://launcher/nav2.html?second"}));
  }));
}

TEST(BridgeRepliesTest, MessagesAreRoutedByNameToTheKeptFunctions) {
  BridgeSession session;
  std::string log;
  ASSERT_TRUE(session.Run([&](BridgeSession& s) {
    int page = s.Open("korvan://launcher/routing.html");
    ASSERT_TRUE(s.WaitForMark(page, "routing ready"));
    // The arguments are the token, the type of callback and the list handed to the function. The
    // type selects one of the functions filed under the token.
    s.SendJson(page, "game_callback", R"([0, "ready", [5, "10", "20"]])");
    // Types are compared with their case. This one and the empty type below call nothing, and this
    // one must leave the log line checked at the end.
    s.SendJson(page, "game_callback", R"([0, "Ready", [1]])");
    s.SendJson(page, "game_callback", R"([0, "", []])");
    // The name of the message is case-sensitive as well, so 6 must not appear in the marks.
    s.SendJson(page, "GAME_CALLBACK", R"([0, "ready", [6]])");
    s.SendJson(page, "game_callback", R"([0, "failed", [[{"error": "game_missing"}]]])");
    s.SendJson(page, "game_callback", R"([0, "progress", [5, {"percent": 2.5}]])");
    s.SendJson(page, "game_callback", R"([0, "playing", []])");
    // Without a third argument the function is still called, with no arguments, just as for the
    // empty list before it.
    s.SendJson(page, "game_callback", R"([0, "finished"])");
    s.SendJson(page, "game_callback", R"([0, "crashed", [5, "1.0", "report", "/r"]])");
    // No mark is expected from this message, but the "ready" after it is delivered under the same
    // token.
    s.SendJson(page, "game_callback", R"([1, "progress", [1, {}]])");
    s.SendJson(page, "game_callback", R"([1, "ready", [1, "0", "0"]])");
    s.SendJson(page, "game_callback", R"([9, "ready", [2, "0", "0"]])");
    // Reinstance messages carry no token and begin with the type. Numeric keys and a null value
    // reach the page unchanged.
    s.SendJson(page, "reinstance_callback", R"(["ready", [{"0": "a", "2": null}]])");
    // "failed" is a type that game callbacks know and reinstance callbacks do not, so it is logged
    // as unknown.
    s.SendJson(page, "reinstance_callback", R"(["failed", []])");
    s.SendJson(page, "reinstance_callback", R"(["finished", [3]])");
    s.SendJson(page, "reinstance_callback", R"(["crashed", [3, {"versionId": "1.0"}]])");
    // The entries follow the instance id as separate arguments and reach the listener gathered in
    // one list. The message after this one has none, and the listener is called with an empty
    // list.
    s.SendJson(page, "game_instance_log",
               R"([4, ["1", "game", "info", "main", "one", "g"], ["2", "launcher", "warn", "t", "two", "l"]])");
    s.SendJson(page, "game_instance_log", "[4]");
    // Instance 5 has no listener in this page, so "other" is not marked.
    s.SendJson(page, "game_instance_log", R"([5, ["1", "game", "info", "main", "other", "g"]])");
    s.SendJson(page, "read_preferences_callback", R"([0, "", "{}"])");
    s.SendJson(page, "system_info_callback", R"([0, {"a": 1}])");
    // Four replies lead to two marks: token 0 succeeds once and its repetition finds nothing,
    // token 1 fails, and the success for token 2 is expected to leave no mark.
    s.SendJson(page, "analytics_callback", "[0, true]");
    s.SendJson(page, "analytics_callback", "[0, true]");
    s.SendJson(page, "analytics_callback", "[1, false]");
    s.SendJson(page, "analytics_callback", "[2, true]");
    // A success brings no error object, and the page's function then receives null.
    s.SendJson(page, "extract_file_callback", "[0, true]");
    s.SendJson(page, "file_info_callback", R"([0, {"type": "none"}])");
    s.SendJson(page, "open_file_callback", "[0, true]");
    s.SendJson(page, "open_file_dialog_callback", R"([0, false, ["/a", "/b"]])");
    // A message name without a handler is passed over, and the reply after it still arrives.
    s.SendJson(page, "unknown_reply", "[0]");
    s.SendJson(page, "system_info_callback", R"([1, "end"])");
    ASSERT_TRUE(s.WaitForMark(page, "end [\"end\"]"));
    // The marks follow the order of sending, so a missing, extra or misdirected call shows up at
    // its place in the list.
    EXPECT_EQ(MarksAfter(s, page, "routing ready"),
              (Strings{"ready [5,\"10\",\"20\"]",
                       "failed [[{error:\"game_missing\"}]]",
                       "progress [5,{percent:2.5}]",
                       "playing []",
                       "finished []",
                       "crashed [5,\"1.0\",\"report\",\"/r\"]",
                       "second ready [1,\"0\",\"0\"]",
                       "re ready [{0:\"a\",2:null}]",
                       "re finished [3]",
                       "re crashed [3,{versionId:\"1.0\"}]",
                       "log [[[\"1\",\"game\",\"info\",\"main\",\"one\",\"g\"],"
                       "[\"2\",\"launcher\",\"warn\",\"t\",\"two\",\"l\"]]]",
                       "log [[]]",
                       "prefs [\"\",\"{}\"]",
                       "info [{a:1}]",
                       "event ok []",
                       "second fail []",
                       "extract [null]",
                       "file [{type:\"none\"}]",
                       "open [true]",
                       "dialog ok [[\"/a\",\"/b\"],0]",
                       "end [\"end\"]"}));
    log = s.ReadLog();
  }));
  EXPECT_NE(log.find(":INFO:shared/ui/LauncherAppRenderer("), std::string::npos);
  EXPECT_NE(log.find("Javascript bridge extended."), std::string::npos);
  // The logged text contains the full signature of the function and runs straight on into the
  // message. Renaming the function or changing its parameters therefore means changing this text
  // too.
  EXPECT_NE(log.find("Not implemented reached in void JavascriptGameCallbacks::RouteCallback("
                     "std::string, CefRefPtr<CefListValue>)Unknown callback type: Ready"),
            std::string::npos);
  EXPECT_NE(log.find("Not implemented reached in void JavascriptReinstanceCallbacks::"
                     "RouteCallback(std::string, CefRefPtr<CefListValue>)Unknown callback "
                     "type: failed"),
            std::string::npos);
}

// The nesting depth of lists in |description| before the innermost value.
int ListDepth(const std::string& description, const std::string& innermost) {
  // Counts opening brackets from the start, so "[[null" gives 2. The bound ends the count on a
  // description made of nothing but brackets.
  int depth = 0;
  while (depth < static_cast<int>(description.size()) && description[depth] == '[') ++depth;
  // EXPECT and not ASSERT, because the function returns a value and an ASSERT needs one that
  // returns void.
  EXPECT_EQ(description.substr(depth, innermost.size()), innermost);
  return depth;
}

TEST(BridgeRepliesTest, ValuesConvertBetweenPageAndMessages) {
  BridgeSession session;
  std::string log;
  ASSERT_TRUE(session.Run([&](BridgeSession& s) {
    int page = s.Open("korvan://launcher/convert.html");
    ASSERT_TRUE(s.WaitForMark(page, "converted"));
    // Keys are listed in alphabetical order. The suffix in 2.5d marks a double, where 7 and -5 are
    // integers.
    EXPECT_EQ(s.Count(page,
                      "log_analytics_event(0, \"values\", {big: -1, fraction: 2.5d, func: {}, "
                      "half: -2147483648, list: [1, [2]], missing: null, negative: -5, nested: "
                      "{a: {b: \"c\"}}, nothing: null, seven: 7, text: \"t\xC3\xA9\", yes: true})"),
              1u)
        << ::testing::PrintToString(s.Events(page));
    std::string deep = s.WaitForPrefix(page, "log_analytics_event(1, \"deep\", ");
    ASSERT_FALSE(deep.empty());
    // Adding 2 skips the comma and the space, so the count begins at the first bracket. 64 lists
    // are kept, and what lies deeper is replaced by one null.
    EXPECT_EQ(ListDepth(deep.substr(deep.find(", [") + 2), "null"), 64);
    // Both ways back to the object, directly and through its list, end in null. The values beside
    // them are kept, so the cycle does not cost the page the whole object.
    EXPECT_EQ(s.Count(page, "log_analytics_event(2, \"cycle\", {list: [null, 1], name: \"o\", "
                            "self: null})"),
              1u);
    // A value met twice without containing itself is kept both times.
    EXPECT_EQ(s.Count(page, "log_analytics_event(3, \"shared\", {a: {x: 1}, b: [{x: 1}]})"), 1u);

    // Built by hand because JSON cannot express binary values; the other types are added so that
    // one object covers them together.
    s.Send(page, "system_info_callback", [](CefRefPtr<CefListValue> arguments) {
      CefRefPtr<CefDictionaryValue> info = CefDictionaryValue::Create();
      const char bytes[] = {'h', 'i', '\0'};
      // The size counts the zero byte, giving three bytes and the base64 text "aGkA". Taking them
      // for a C string would give two.
      info->SetBinary("binary", CefBinaryValue::Create(bytes, sizeof(bytes)));
      info->SetBinary("empty", CefBinaryValue::Create(bytes, 0));
      info->SetBool("flag", true);
      info->SetInt("number", -3);
      info->SetDouble("fraction", 1.5);
      info->SetString("text", "x");
      info->SetNull("nothing");
      CefRefPtr<CefDictionaryValue> nested = CefDictionaryValue::Create();
      nested->SetInt("inner", 1);
      info->SetDictionary("nested", nested);
      CefRefPtr<CefListValue> list = CefListValue::Create();
      list->SetInt(0, 1);
      list->SetString(1, "2");
      info->SetList("list", list);
      info->SetList("emptyList", CefListValue::Create());
      info->SetDictionary("emptyDict", CefDictionaryValue::Create());
      // The token of the waiting request comes first, and the object after it is the function's
      // argument.
      arguments->SetInt(0, 0);
      arguments->SetDictionary(1, info);
    });
    // The reply has a token and no value; the page's function is still called and receives null.
    s.SendJson(page, "system_info_callback", "[1]");
    ASSERT_TRUE(s.WaitForMark(page, "missing [null]"));
    // The part that is the same before and after the page's attempts to change the object. In what
    // follows, the list's first element turns from 1 to 9 while number stays -3.
    const std::string converted =
        "binary:\"aGkA\",empty:\"\",emptyDict:{},emptyList:[],flag:true,fraction:1.5,";
    // Object properties are read-only for the page; array elements stay writable.
    EXPECT_EQ(MarksAfter(s, page, "converted"),
              (Strings{"info {" + converted + "list:[1,\"2\"],nested:{inner:1},nothing:null,"
                       "number:-3,text:\"x\"} after {" + converted + "list:[9,\"2\"],"
                       "nested:{inner:1},nothing:null,number:-3,text:\"x\"}",
                       "missing [null]"}));
    log = s.ReadLog();
  }));
  // Values replaced during conversion are reported in the log, which is how the nulls seen above
  // can be told from nulls the page sent itself.
  EXPECT_NE(log.find("Converted a script value nested deeper than 64 levels as null"),
            std::string::npos);
  EXPECT_NE(log.find("Converted a script value that contains itself as null"), std::string::npos);
}

}  // namespace
