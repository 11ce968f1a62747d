// The pages' requests in a running launcher: a launcher page calls TSLauncher in the real
// renderhost and the client handler answers it.
#include <string>
#include <vector>

#include <boost/filesystem.hpp>
#include <gtest/gtest.h>

#include "LauncherSession.h"
#include "include/cef_browser.h"
#include "include/cef_platform_hooks.h"
#include "support/files/TestFiles.h"

namespace {

namespace fs = boost::filesystem;
using cefengine::HeadlessWindowState;

// Drives one page through its whole list of requests. The page reports each answer as a log line,
// and the test reads those lines, the open windows and the files on disk to judge what came back.
class RequestPagesTest : public LauncherSessionTest {
 protected:
  // Answers the next dialog once one is open; false when none opened in time.
  bool AnswerDialog(const cefengine::FileDialogAnswer& answer) {
    // The request for a dialog travels from the page's process to this one, so the dialog appears
    // some time after the test asks. The loop polls every 10 ms and gives up after 60 seconds.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (cefengine::ListOpenFileDialogs().empty()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // Exactly one dialog may be open here, since the answer goes to the next one in line. Its
    // details are kept before answering, so the caller can still check them afterwards.
    EXPECT_EQ(cefengine::ListOpenFileDialogs().size(), 1u);
    lastDialog = cefengine::ListOpenFileDialogs().front();
    cefengine::AnswerNextFileDialog(answer);
    return true;
  }

  // Builds the answer of a user who picked files. A default-made answer counts as a cancelled
  // dialog, so the flag has to be cleared here.
  static cefengine::FileDialogAnswer Chosen(std::vector<std::string> paths, int filter = 0) {
    cefengine::FileDialogAnswer answer;
    answer.cancelled = false;
    answer.selected_filter = filter;
    answer.paths = std::move(paths);
    return answer;
  }

  // Details of the dialog answered last. Every successful AnswerDialog overwrites them, so check
  // them before answering the next one.
  cefengine::FileDialogInfo lastDialog;
};

TEST_F(RequestPagesTest, LauncherPageIsAnswered) {
  const fs::path files = folder / "files";
  testfiles::WriteFile(files / "hello.txt", "hello");
  testfiles::WriteFile(files / "empty.txt", "");
  Run(
      [&] {
        OnUi([&] {
          Handler()->GetLauncherBrowser()->GetMainFrame()->LoadURL(
              "korvan://launcher/requests.html#" + files.string());
        });
        // Waiting for this line first lets the checks below count at once, without a wait of their
        // own: they rely on the page having logged the earlier answers by now.
        ASSERT_TRUE(WaitForLog("] page: file info directory false")) << LogText();
        EXPECT_EQ(CountLog("] page: preferences [\"\",\"{\\\"from\\\": \\\"the page \u00e9\\\"}\"]"),
                  1u)
            << LogText();
        // The file must hold the text exactly as the page gave it, with the space after the colon
        // and the accented letter intact.
        EXPECT_EQ(testfiles::ReadFile(workDir / "launcher_profiles.json"),
                  "{\"from\": \"the page \u00e9\"}");
        EXPECT_EQ(CountLog("] page: system osx Demo true"), 1u);
        // The Demo configuration handed to Run shows up in the first system answer; asking again
        // must not report it a second time.
        EXPECT_EQ(CountLog("] page: system again false"), 1u);
        ASSERT_TRUE(WaitForLog("] page: Startup unknown"));
        EXPECT_EQ(CountLog("] page: startup known"), 1u);

        // Two log windows, of the log kind, at their size and on their token's page.
        std::vector<HeadlessWindowState> logs;
        // The predicate may run many times before it holds, so the list is emptied on each pass;
        // otherwise windows seen earlier would be counted again.
        ASSERT_TRUE(WaitForWindows([&](const std::vector<HeadlessWindowState>& windows) {
          logs.clear();
          for (const auto& window : windows) {
            if (window.url.rfind("korvan://launcher/log.html", 0) == 0) logs.push_back(window);
          }
          return logs.size() == 2;
        }));
        // The order of the windows isn't part of the check. Sorted as text, token=-2 comes before
        // token=7 because the minus sign sorts before digits.
        std::vector<std::string> urls = {logs[0].url, logs[1].url};
        std::sort(urls.begin(), urls.end());
        EXPECT_EQ(urls, (std::vector<std::string>{"korvan://launcher/log.html#!/log?token=-2",
                                                  "korvan://launcher/log.html#!/log?token=7"}));
        for (const auto& window : logs) {
          EXPECT_EQ(window.frame.width, 900);
          EXPECT_EQ(window.frame.height, 600);
          EXPECT_EQ(window.frame_autosave_name, "TessarionLauncher_log");
        }

        cefengine::FindRecord find;
        OnUi([&] { find = cefengine::GetFindRecord(Handler()->GetLauncherBrowser()->GetHost()); });
        EXPECT_EQ(find.requests, 1);
        EXPECT_EQ(find.text, "needle");
        EXPECT_TRUE(find.forward);
        EXPECT_FALSE(find.match_case);
        EXPECT_TRUE(find.find_next);

        // The dialogs, one after another as the page opens them.
        ASSERT_TRUE(AnswerDialog(cefengine::FileDialogAnswer()));
        ASSERT_TRUE(WaitForLog("] page: dialog 0 cancelled"));
        // The paths are deliberately out of order and one has a space: the page must get them in
        // the order chosen, along with filter index 1.
        ASSERT_TRUE(AnswerDialog(Chosen({"/c", "/a", "/b b"}, 1)));
        ASSERT_TRUE(WaitForLog("] page: dialog 1 [[\"/c\",\"/a\",\"/b b\"],1]")) << LogText();
        // The page receives the path, the file's content in base64 and the filter index, so hello
        // arrives as aGVsbG8= with filter 0.
        ASSERT_TRUE(AnswerDialog(Chosen({(files / "hello.txt").string()})));
        // A read dialog's default folder is made before it opens.
        EXPECT_EQ(lastDialog.default_path, (files / "made/for/save.txt").string());
        EXPECT_TRUE(fs::is_directory(files / "made/for"));
        ASSERT_TRUE(WaitForLog("] page: dialog 2 [\"" + (files / "hello.txt").string() +
                               "\",\"aGVsbG8=\",0]"))
            << LogText();
        // A chosen file that can't be read looks to the page like a cancelled dialog; the reason
        // appears just in the log.
        ASSERT_TRUE(AnswerDialog(Chosen({(files / "missing.txt").string()})));
        ASSERT_TRUE(WaitForLog("] page: dialog 3 cancelled"));
        EXPECT_EQ(CountLog("Couldn't read file \"" + (files / "missing.txt").string() + "\""),
                  1u);
        // An empty file is a valid choice, unlike a missing one: the page gets its path with an
        // empty content string.
        ASSERT_TRUE(AnswerDialog(Chosen({(files / "empty.txt").string()})));
        ASSERT_TRUE(WaitForLog("] page: dialog 4 [\"" + (files / "empty.txt").string() + "\",\"\",0]"))
            << LogText();
        ASSERT_TRUE(WaitForLog("] page: dialogs done"));
        // The page asks for two dialogs as a pair. AnswerDialog expects a single open dialog, so
        // this also checks that the second waits for the first.
        ASSERT_TRUE(AnswerDialog(Chosen({"/one"})));
        EXPECT_EQ(lastDialog.title, "first");
        ASSERT_TRUE(WaitForLog("] page: pair [\"/one\"]"));
        // The second was not cancelled: it opens now.
        ASSERT_TRUE(AnswerDialog(Chosen({"/two"})));
        EXPECT_EQ(lastDialog.title, "second");

        OnUi([&] { Handler()->CloseAllBrowsers(); });
      },
      std::string("Demo"));
}

}  // namespace
