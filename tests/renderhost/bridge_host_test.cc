// The bridge from test pages through real renderhost processes to the launcher's own request
// handlers: what each function sends, and the handlers' replies reaching the right function.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include <boost/filesystem.hpp>

#include "HostedBridge.h"
#include "include/cef_platform_hooks.h"
#include "shared/io/SHA1.h"
#include "support/files/TestFiles.h"
#include "support/game/TestGame.h"

namespace {

namespace fs = boost::filesystem;
using bridgetest::BridgeSession;
using Strings = std::vector<std::string>;

// The page's marks without the preferences it wrote.
Strings Marks(BridgeSession& s, int page) {
  Strings marks = s.Marks(page);
  // Searching backwards from position 0 can match at the start alone, so this drops the marks that
  // begin with a brace and keeps those with a brace further on.
  marks.erase(std::remove_if(marks.begin(), marks.end(),
                             [](const std::string& mark) { return mark.rfind("{", 0) == 0; }),
              marks.end());
  return marks;
}

TEST(BridgeHostTest, PreferencesAndSystemInformation) {
  HostedBridge host;
  ASSERT_TRUE(host.Run([](HostedBridge& h) {
    BridgeSession& s = h.session();
    int page = s.Open("korvan://launcher/host_prefs.html");
    // Marks travel as write_preferences requests. This one is the page's last, and it is awaited
    // by its beginning because the rest holds the work directory, which differs from run to run.
    ASSERT_TRUE(s.WaitForPrefix(page, "write_preferences(\"info ") != "");
    EXPECT_EQ(s.Count(page, "read_preferences(0)"), 1u);
    EXPECT_EQ(s.Count(page, "read_preferences(1)"), 1u);
    EXPECT_EQ(s.Count(page, "get_system_info(0)"), 1u);
    const std::string work = h.workDir().string();
    // With no preferences file prepared, the first read gives no error and an empty object. The
    // second gives back what the page wrote in between, with the accented letter intact.
    EXPECT_EQ(Marks(s, page),
              (Strings{"first [\"\",\"{}\"]",
                       "second [\"\",\"{\\\"profiles\\\":{\\\"a\\\":\\\"\xC3\xA9\\\"}}\"]",
                       "info [\"osx\",\"x86_64\",\"" + work +
                           "\",{clipboard:true,fileDialogs:true},\"boolean\",false,\"string\"]"}));
    // The main file and its backup are checked for different texts, so mixing up the two
    // destinations would fail here.
    EXPECT_EQ(testfiles::ReadFile(h.workDir() / "launcher_profiles.json"),
              "{\"profiles\":{\"a\":\"\xC3\xA9\"}}");
    EXPECT_EQ(testfiles::ReadFile(h.workDir() / "launcher_profiles.json.backup"),
              "{\"backup\":true}");
  }));
}

TEST(BridgeHostTest, FilesClipboardAndHashes) {
  HostedBridge host;
  // The page extracts this text to copied.html, which is compared with it at the end.
  host.Package("page.html", "<html>packaged</html>");
  testfiles::WriteFile(host.workDir() / "folder" / "file.txt", "text");
  std::string clipboard;
  ASSERT_TRUE(host.Run([&](HostedBridge& h) {
    BridgeSession& s = h.session();
    int page = s.Open("korvan://launcher/host_files.html");
    const std::string work = h.workDir().string();
    // The order in which these marks arrive is not asserted. A missing path still gets an
    // information reply, with type "none", and a successful extraction gives null where a failed
    // one gives an object with the error.
    const Strings expected = {
        "info file [{locked:false,path:\"" + work + "/folder/file.txt\",type:\"file\"}]",
        "info folder [{locked:false,path:\"" + work + "/folder\",type:\"directory\"}]",
        "info missing [{locked:false,path:\"" + work + "/missing\",type:\"none\"}]",
        "open file [true]",
        "open folder [true]",
        "open file on folder [false]",
        "open missing [false]",
        "extract [null]",
        "extract missing [{details:\"missing.html\",error:\"cant_access_file\"}]",
        "clipboard true",
        "sha1 a1243149cd1d61806aed5d1789ad83632385e215",
        "end object"};
    for (const std::string& mark : expected) {
      EXPECT_TRUE(s.WaitForMark(page, mark)) << mark << "\n"
                                             << ::testing::PrintToString(s.Marks(page));
    }
    // Without a callback the call throws before anything is sent, so it takes no number from the
    // counter checked next.
    bridgetest::ExpectCases(s.Events(page),
                            {{"openFile no callback", {},
                              "threw Invalid arguments to OpenFile or OpenDirectory."}});
    // Open file and open directory count on one counter.
    for (const std::string& request : Strings{
             "open_text_file(0, \"" + work + "/folder/file.txt\")",
          "open_directory(1, \"" + work + "/folder\")", "open_text_file(2, \"" + work + "/folder\")",
          "open_directory(3, \"" + work + "/missing\")", "get_file_info(2, \"missing\")",
          "extract_file(1, \"missing.html\", \"" + work + "/never.html\")"}) {
      EXPECT_EQ(s.Count(page, request), 1u) << request;
    }
    // Four requests to open something were sent, but two reached the system: the file and the
    // folder. Opening a folder as a file and opening a missing path were answered with false and
    // opened nothing.
    EXPECT_EQ(h.Opened().size(), 2u) << ::testing::PrintToString(h.Opened());
    EXPECT_EQ(testfiles::ReadFile(h.workDir() / "copied.html"), "<html>packaged</html>");
    // The failed extraction must not leave an empty or partial target behind.
    EXPECT_FALSE(fs::exists(h.workDir() / "never.html"));
    // Read while the session is still running; the comparison can wait until after it.
    clipboard = s.ReadClipboard();
  }));
  // The last character lies outside the basic plane and takes two UTF-16 units, so a conversion
  // that handles single units would damage it.
  EXPECT_EQ(clipboard, "\xC3\xA9t\xC3\xA9 \xF0\x9F\x98\x80");
}

// The client jar comes in six pieces 150 ms apart, so its download is reported in progress.
const char kClientJarRoute[] = "/_test/slow-chunked/6/150";

// Must equal the bytes the route serves, because the size and the hash in the version are computed
// from it. Six pieces of 8 bytes, "chunk 0\n" to "chunk 5\n", make 48 bytes. Changing the number
// of pieces means changing the route as well.
std::string ClientJar() {
  std::string jar;
  for (int i = 0; i < 6; ++i) jar += "chunk " + std::to_string(i) + "\n";
  return jar;
}

// Adds the quotes and escapes nothing, so the text must hold no quote or backslash if the result
// is to be valid JSON.
std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

// The store serves the version's files; the preferences tell the page what to create.
void PrepareGames(HostedBridge& host, const std::vector<std::string>& instances) {
  const std::string jar = ClientJar();
  // An asset index without objects, so that it names nothing further to fetch.
  testfiles::WriteFile(host.store().Root() / "indexes" / "legacy.json", R"({"objects": {}})");
  std::string list;
  // Puts a comma in front of each element but the first; an empty vector leaves an empty JSON
  // array.
  for (const std::string& instance : instances) list += (list.empty() ? "" : ", ") + instance;
  // The client's size and hash come from ClientJar() and its address from the store, so the three
  // describe one and the same download.
  testfiles::WriteFile(
      host.workDir() / "launcher_profiles.json",
      R"({"version": {"id": "1.0", "mainClass": "TestGame", "downloads": {"client": {"size": )" +
          std::to_string(jar.size()) + R"(, "sha1": ")" + SHA1::from_string(jar) +
          R"(", "url": ")" + host.store().Url(kClientJarRoute) + R"("}}}, "instances": [)" +
          list + "]}");
}

// Describes one instance as JSON for the preferences. The version is inserted as it stands and so
// has to be a JSON value, not bare text; when it is empty the key is left out. Tag, java and
// commands are quoted without escaping.
std::string Instance(const std::string& tag, const std::string& java,
                     const std::vector<std::string>& commands, bool listen = false,
                     const std::string& version = "") {
  std::string quoted;
  for (const std::string& command : commands) quoted += (quoted.empty() ? "" : ", ") + Quoted(command);
  return R"({"tag": ")" + tag + R"(", "java": ")" + java + R"(", "commands": [)" + quoted +
         "], \"listen\": " + (listen ? "true" : "false") +
         (version.empty() ? "" : ", \"version\": " + version) + "}";
}

// The marks of one instance, its tag dropped; progress reports apart.
Strings MarksOf(BridgeSession& s, int page, const std::string& tag, Strings* progress = nullptr) {
  Strings marks;
  for (const std::string& mark : s.Marks(page)) {
    // The space belongs to the comparison: without it a tag would also match the marks of a longer
    // tag that begins with it. "plays playing [0]" becomes "playing [0]".
    if (mark.rfind(tag + " ", 0) != 0) continue;
    std::string rest = mark.substr(tag.size() + 1);
    if (rest.rfind("progress ", 0) == 0) {
      if (progress) progress->push_back(rest);
    } else {
      marks.push_back(rest);
    }
  }
  return marks;
}

TEST(BridgeHostTest, GameInstancesPlayFinishCrashFailAndLog) {
  HostedBridge host;
  // The script takes the place of the Java program, so that a game's output, crash report and exit
  // status are set by its arguments.
  const std::string script = testgame::ShellStandIn().string();
  const fs::path report = host.workDir() / "crash-reports" / "crash.txt";
  fs::create_directories(report.parent_path());
  // One instance logs 20000 lines to a listener and ends well, one leaves a crash report and exits
  // with 3, and one has a version with nothing but a main class, which is refused before a game
  // starts.
  PrepareGames(host, {Instance("plays", script, {"--lines", "20000"}, true),
                      Instance("crashes", script, {"--crash-report", report.string(), "--exit", "3"}),
                      Instance("broken", script, {}, false, R"({"mainClass": "TestGame"})")});
  ASSERT_TRUE(host.Run([&](HostedBridge& h) {
    BridgeSession& s = h.session();
    int page = s.Open("korvan://launcher/host_game.html");
    // The mark says that the lines arrived complete and in order. The log and the end of the game
    // are awaited separately, as either may come first.
    ASSERT_TRUE(s.WaitForMark(page, "plays log 20000 in order", 120000))
        << ::testing::PrintToString(s.Marks(page));
    ASSERT_TRUE(s.WaitForMark(page, "plays finished [0]", 60000));
    ASSERT_TRUE(s.WaitForPrefix(page, "write_preferences(\"crashes crashed ", 60000) != "");
    // Two ends for three instances: the broken one has no process that could end.
    ASSERT_TRUE(h.WaitForGameEnds(2));
    // Callback ids count the handled calls; instance ids are the controller's.
    EXPECT_EQ(s.Count(page, "read_preferences(0)"), 1u);
    // The broken instance is requested like the others and uses up callback id 2, although it gets
    // no instance id.
    for (int id = 0; id < 3; ++id) {
      EXPECT_EQ(s.WaitForPrefix(page, "add_game_instance(" + std::to_string(id) + ", ").empty(), false);
    }
    // The last log delivery and the end travel apart, so only their own order is fixed.
    // Whichever launch finds the jar missing downloads it and reports its progress.
    Strings progress;
    Strings plays = MarksOf(s, page, "plays", &progress);
    // The first two marks keep their order, and the rest is sorted so that "finished" comes before
    // "log" whichever arrived first. The minimum keeps the start of the range inside the vector
    // when marks are missing, and the comparison then reports them.
    std::sort(plays.begin() + std::min<size_t>(plays.size(), 2), plays.end());
    EXPECT_EQ(plays, (Strings{"ready 0", "playing [0]", "finished [0]", "log 20000 in order"}));
    const std::string reportText = testfiles::ReadFile(report);
    EXPECT_FALSE(reportText.empty());
    Strings crashes = MarksOf(s, page, "crashes", &progress);
    // The slow route makes sure of at least one report. Which instance it belongs to depends on
    // which launch began the download, so both ids are accepted.
    ASSERT_FALSE(progress.empty());
    for (const std::string& report : progress) {
      EXPECT_TRUE(report == "progress 0 downloading 1.0" || report == "progress 1 downloading 1.0")
          << report;
    }
    ASSERT_EQ(crashes.size(), 3u) << ::testing::PrintToString(crashes);
    EXPECT_EQ(crashes[0], "ready 1");
    EXPECT_EQ(crashes[1], "playing [1]");
    // Checks the instance id and the version id at the front and the report's path at the end.
    // What stands between them is not compared.
    EXPECT_EQ(crashes[2].rfind("crashed [1,\"1.0\",\"", 0), 0u) << crashes[2];
    EXPECT_NE(crashes[2].find(Quoted(report.string()) + "]"), std::string::npos) << crashes[2];
    Strings broken = MarksOf(s, page, "broken");
    // A single mark means that the failure was reported and neither "ready" nor "playing" came
    // before it.
    ASSERT_EQ(broken.size(), 1u) << ::testing::PrintToString(broken);
    // The callback's one argument is itself a list of error objects, hence the two brackets.
    EXPECT_EQ(broken[0].rfind("failed [[{", 0), 0u) << broken[0];
    EXPECT_NE(broken[0].find("error:\"corrupt_version\""), std::string::npos) << broken[0];
    EXPECT_EQ(s.Count(page, "start_game_instance(0)"), 1u);
    EXPECT_EQ(s.Count(page, "register_game_instance_log_listener(0)"), 1u);
  }));
}

// A FIFO that holds a game of programs/held-game.sh until the test lets it go on. The test
// keeps it open for reading and writing, so neither side blocks on opening it and a line
// written before the game reads waits for it.
class Hold {
 public:
  explicit Hold(fs::path path) : path_(std::move(path)) {
    // Creates the FIFO, so the path must not exist yet.
    EXPECT_EQ(mkfifo(path_.c_str(), 0600), 0);
    fd_ = open(path_.c_str(), O_RDWR);
    EXPECT_GE(fd_, 0);
  }
  // Closes the descriptor and leaves the FIFO itself in its folder.
  ~Hold() {
    if (fd_ >= 0) close(fd_);
  }
  // One line lets one waiting game go on. Three bytes fit into the empty pipe, so the write
  // returns even when no game is reading yet.
  void Release() { EXPECT_EQ(write(fd_, "go\n", 3), 3); }
  std::string path() const { return path_.string(); }

 private:
  fs::path path_;
  // Stays negative when opening fails, which tells the destructor that there is nothing to close.
  int fd_ = -1;
};

TEST(BridgeHostTest, ReinstancingTakesUpRunningGamesAndKeptCrashes) {
  HostedBridge host;
  // Set before a game is launched, because a process receives its environment when it starts.
  setenv("TESTGAME_SCRIPT", testgame::ShellStandIn().c_str(), 1);
  const std::string held = std::string(TEST_SOURCE_DIR) + "/renderhost/programs/held-game.sh";
  const fs::path report = host.workDir() / "crash-reports" / "kept.txt";
  fs::create_directories(report.parent_path());
  // Both FIFOs have to exist before the preferences are written and the games start, as their
  // paths are among the games' arguments.
  Hold crashing(fs::path(host.session().folder()) / "crashing");
  Hold running(fs::path(host.session().folder()) / "running");
  // Both games stop at their FIFO. Once released, "x" leaves a report and exits with 1, while "y"
  // writes three lines and ends normally.
  PrepareGames(host, {Instance("x", held, {"--hold", crashing.path(), "--crash-report",
                                           report.string(), "--exit", "1"}),
                      Instance("y", held, {"--hold", running.path(), "--lines", "3"})});
  ASSERT_TRUE(host.Run([&](HostedBridge& h) {
    BridgeSession& s = h.session();
    int first = s.Open("korvan://launcher/host_game.html");
    // Both games must be running before the window closes; otherwise the second page would meet a
    // launch still under way instead of a running game.
    ASSERT_TRUE(s.WaitForMark(first, "x playing [0]"));
    ASSERT_TRUE(s.WaitForMark(first, "y playing [1]"));
    // The game crashes after its window closed, with nobody to take the crash up: it is kept.
    ASSERT_TRUE(s.Close(first));
    crashing.Release();
    // The second page must not open before the crash has been taken in, or it would find the game
    // still running.
    ASSERT_TRUE(h.WaitForGameEnds(1));

    int second = s.Open("korvan://launcher/host_reinstance.html");
    ASSERT_TRUE(s.WaitForMark(second, "second running {1:\"y\"}"))
        << ::testing::PrintToString(s.Events(second));
    // Released after the second subscription is in place, so that the end of the game has a
    // function to go to.
    running.Release();
    ASSERT_TRUE(s.WaitForMark(second, "second finished [1]"));
    EXPECT_EQ(s.Count(second, "reinstance_games()"), 2u);
    // The kept crash is handed out once: the first call receives it, the second finds just the
    // running game. The end then goes to the second subscription, and "first finished" is absent
    // because the later call replaced the earlier one.
    EXPECT_EQ(s.Marks(second),
              (Strings{"first running {1:\"y\"}",
                       "first crashed 0 [\"1.0\",true," + Quoted(report.string()) + "]",
                       "second running {1:\"y\"}", "second finished [1]"}));
    ASSERT_TRUE(h.WaitForGameEnds(2));
  }));
  // The environment belongs to the whole test process, so the variable is removed for the tests
  // that run after this one.
  unsetenv("TESTGAME_SCRIPT");
}

TEST(BridgeHostTest, FileDialogsAnsweredByTheUser) {
  HostedBridge host;
  const fs::path chosen = host.workDir() / "dialogs" / "chosen.bin";
  // The length is given because the text holds a zero byte, at which a plain literal would end.
  // The three bytes give the base64 text "YQBi", so a file cut at the zero would be noticed.
  testfiles::WriteFile(chosen, std::string("a\0b", 3));
  const fs::path large = host.workDir() / "dialogs" / "large.bin";
  {
    // Sparse: one byte over what the host reads for a page.
    std::ofstream(large.string()).close();
    fs::resize_file(large, 64 * 1024 * 1024 + 1);
  }
  // None of the three levels below the work directory exists yet, so the check at the end covers
  // the creation of parent folders too.
  const fs::path folder = host.workDir() / "made" / "by" / "dialog";
  const std::string work = host.workDir().string();
  ASSERT_TRUE(host.Run([&](HostedBridge& h) {
    auto answer = [](bool cancelled, int filter, std::vector<std::string> paths) {
      cefengine::FileDialogAnswer reply;
      reply.cancelled = cancelled;
      reply.selected_filter = filter;
      reply.paths = std::move(paths);
      cefengine::AnswerNextFileDialog(reply);
    };
    // The answers are taken in this order, one for each dialog of the page: read, multiple, save,
    // the file that is too large, and the folder. They are queued before the page opens, so the
    // first dialog already finds its answer.
    answer(false, 1, {chosen.string()});
    answer(false, 0, {"/a", "/b"});
    answer(true, 0, {});
    answer(false, 0, {large.string()});
    answer(false, 0, {folder.string()});
    BridgeSession& s = h.session();
    int page = s.Open("korvan://launcher/host_dialog.html");
    ASSERT_TRUE(s.WaitForMark(page, "dialogs done")) << ::testing::PrintToString(s.Marks(page));
    // The user did choose the large file, but the page is told that the dialog was cancelled; no
    // separate error reaches it. The other results carry the filter of their answer, 1 for the
    // first.
    EXPECT_EQ(s.Marks(page),
              (Strings{"read [" + Quoted(chosen.string()) + ",\"YQBi\",1]",
                       "multiple [[\"/a\",\"/b\"],0]", "save cancelled", "too large cancelled",
                       "folder [[" + Quoted(folder.string()) + "],0]", "dialogs done"}));
    for (const std::string& request : Strings{
             "open_file_dialog(0, \"Pick\", \"" + work + "/dialogs/start.txt\", [\"*.txt\", \"*\"], 1, true)",
             "open_file_dialog(1, \"\", \"\", [], 0, false)",
             "open_file_dialog(3, \"\", \"\", [], 0, false)",
             "open_file_dialog(0, \"\", \"\", [], 0, true)",
             "open_file_dialog(2, \"\", \"" + folder.string() + "\", [], 0, false)"}) {
      EXPECT_EQ(s.Count(page, request), 1u) << request;
    }
  }));
  // A folder dialog makes its default folder first.
  EXPECT_TRUE(fs::is_directory(folder));
}

TEST(BridgeHostTest, LogWindowsSearchAndAnalytics) {
  HostedBridge host;
  ASSERT_TRUE(host.Run([](HostedBridge& h) {
    BridgeSession& s = h.session();
    int page = s.Open("korvan://launcher/host_misc.html");
    ASSERT_TRUE(s.WaitForPrefix(page, "write_preferences(\"analytics ") != "");
    // The ids are passed on unchanged, the negative one included.
    EXPECT_EQ(h.LogWindows(), (std::vector<int>{3, -2}));
    bridgetest::ExpectCases(s.Events(page),
                            {{"searchPage empty", {}, "threw Search string cannot be empty."}});
    cefengine::FindRecord find;
    CefRefPtr<CefBrowser> browser = s.Browser(page);
    // The record is fetched through OnUi and used right after it, so the checks below depend on
    // that call returning once the function has run.
    HostedBridge::OnUi([&] { find = cefengine::GetFindRecord(browser->GetHost()); });
    // One search reached the browser, although the page also tried an empty one. The fields follow
    // the arguments of search_page("needle", false, true, true) in the order forward, match case,
    // find next.
    EXPECT_EQ(find.requests, 1);
    EXPECT_EQ(find.text, "needle");
    EXPECT_FALSE(find.forward);
    EXPECT_TRUE(find.match_case);
    EXPECT_TRUE(find.find_next);
    // Stopping the search also clears the selection; both come from the one stop_search() request.
    EXPECT_TRUE(find.stopped);
    EXPECT_TRUE(find.selection_cleared);
    for (const std::string& request :
         {"open_log_window(3)", "open_log_window(-2)", "search_page(\"needle\", false, true, true)",
          "stop_search()", "log_analytics_event(0, \"startup\", {a: 1})",
          "log_analytics_event(1, \"no_such_event\", {})", "log_analytics_event(2, \"Startup\", [])",
          "disable_analytics()", "log_analytics_event(3, \"press_play\", {})", "start_heartbeat()",
          "mark_interacted_with()"}) {
      // The rejected events are sent and counted like the known one: tokens run from 0 to 3
      // without a gap, so the refusal comes from the host and not from the page's process.
      EXPECT_EQ(s.Count(page, request), 1u) << request;
    }
    EXPECT_EQ(s.Marks(page).size(), 7u) << ::testing::PrintToString(s.Marks(page));
    Strings marks = s.Marks(page);
    // The first two marks are counted above but not compared. The rest shows that event names are
    // case-sensitive, and that an event logged after analytics were disabled is still answered as
    // a success.
    marks.erase(marks.begin(), marks.begin() + 2);
    EXPECT_EQ(marks, (Strings{"known ok []", "unknown fail []", "letter case fail []", "after disable ok []",
                              "analytics [false,true]"}));
  }));
}

}  // namespace
