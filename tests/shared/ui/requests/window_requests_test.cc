/*
 * Drives file dialogs, log windows and page search through WindowRequests, with a fake browser
 * that records dialogs, searches and messages. A dialog test opens a dialog on the UI thread,
 * answers it as the user would, then waits for the callback message. The reply has two forms:
 * [filter, false, paths] for a list of paths, also used for a cancelled dialog or a failed read,
 * and [filter, true, path, bytes] for a single file that was read. Dialogs of one browser queue
 * behind each other, so a test that opens several must answer them in order.
 */
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "RequestsFixture.h"
#include "shared/ui/RunFileDialogCallback.h"
#include "shared/ui/WindowRequests.h"

namespace uitest {
namespace {

class WindowRequestsTest : public RequestsTest {
 protected:
  void SetUp() override {
    RequestsTest::SetUp();
    // Opening a log window is replaced by noting its number, so no real window is needed.
    windows_ = std::make_unique<WindowRequests>([this](int number) { logWindows_.push_back(number); });
    browser_ = new PageBrowser();
  }

  void TearDown() override {
    // Goes before the base fixture is torn down, so it doesn't outlive what that fixture set up.
    windows_.reset();
    RequestsTest::TearDown();
  }

  void Open(int mode, const std::string& defaultPath, bool readContents,
            std::vector<std::string> filters = {}, int selectedFilter = 0,
            const std::string& title = "") {
    std::vector<CefString> engineFilters(filters.begin(), filters.end());
    // Locals are captured by reference, so this must finish before Open returns. Tests also look
    // at the recorded dialogs straight afterwards.
    OnUi([&] {
      windows_->OpenFileDialog(browser_, mode, title, defaultPath, engineFilters, selectedFilter,
                               readContents);
    });
  }

  void Answer(int selectedFilter, const std::vector<std::string>& paths) {
    // A failed ASSERT leaves only the lambda; the test itself goes on and fails again at its later
    // checks.
    OnUi([&] { ASSERT_TRUE(browser_->AnswerDialog(selectedFilter, paths)); });
  }

  // The |index|-th "open_file_dialog_callback", waited for (contents arrive from the FILE thread).
  CefRefPtr<CefListValue> Reply(size_t index = 0) {
    // WaitForCount takes a number of messages, so index 0 waits for one. If the wait fails, an
    // empty list is returned instead of reading past the end.
    EXPECT_TRUE(browser_->WaitForCount("open_file_dialog_callback", index + 1));
    auto replies = browser_->MessagesNamed("open_file_dialog_callback");
    return replies.size() > index ? replies[index].arguments : CefListValue::Create();
  }

  std::unique_ptr<WindowRequests> windows_;
  // Numbers in the order of the calls, repeats included.
  std::vector<int> logWindows_;
  CefRefPtr<PageBrowser> browser_;
};

TEST_F(WindowRequestsTest, DialogGetsTheRequestAsItCame) {
  Open(FILE_DIALOG_SAVE, (workDir_ / "out.txt").string(), false, {"text/plain", ".json"}, 1,
       "Save as");
  std::vector<DialogCall> dialogs = browser_->Dialogs();
  ASSERT_EQ(dialogs.size(), 1u);
  EXPECT_EQ(dialogs[0].mode, FILE_DIALOG_SAVE);
  EXPECT_EQ(dialogs[0].title, "Save as");
  EXPECT_EQ(dialogs[0].defaultPath, (workDir_ / "out.txt").string());
  EXPECT_EQ(dialogs[0].filters, (std::vector<std::string>{"text/plain", ".json"}));
  EXPECT_EQ(dialogs[0].selectedFilter, 1);
  // Nothing reaches the page before the dialog is answered.
  EXPECT_TRUE(browser_->Messages().empty());
}

TEST_F(WindowRequestsTest, AnswersInListForm) {
  struct Case {
    const char* name;
    int mode;
    bool readContents;
    std::vector<std::string> chosen;
  };
  // Contents are read only when exactly one file was chosen. The case with two files and
  // readContents set therefore still expects a plain list. The three files are deliberately
  // unsorted to show that the order of choice is kept.
  const std::vector<Case> cases = {
      {"cancelled open", FILE_DIALOG_OPEN, false, {}},
      {"cancelled read", FILE_DIALOG_OPEN, true, {}},
      {"cancelled folder", FILE_DIALOG_OPEN_FOLDER, false, {}},
      {"cancelled save", FILE_DIALOG_SAVE, false, {}},
      {"one file", FILE_DIALOG_OPEN, false, {"/a/one.txt"}},
      {"three files", FILE_DIALOG_OPEN_MULTIPLE, false, {"/c", "/a", "/b b"}},
      {"several files to read", FILE_DIALOG_OPEN_MULTIPLE, true, {"/nothing/x", "/nothing/y"}},
      {"folder", FILE_DIALOG_OPEN_FOLDER, false, {"/some/folder"}},
  };
  // The browser keeps the messages of earlier cases, so the n-th case has to look at the n-th
  // reply.
  size_t index = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Open(c.mode, "", c.readContents);
    Answer(2, c.chosen);
    CefRefPtr<CefListValue> reply = Reply(index++);
    ASSERT_EQ(reply->GetSize(), 3u);
    // The filter index is handed back as answered, although no filters were given and the dialog
    // may have been cancelled.
    EXPECT_EQ(reply->GetInt(0), 2);
    EXPECT_FALSE(reply->GetBool(1));
    CefRefPtr<CefListValue> paths = reply->GetList(2);
    ASSERT_TRUE(paths);
    std::vector<std::string> got;
    for (size_t i = 0; i < paths->GetSize(); ++i) got.push_back(paths->GetString(i).ToString());
    EXPECT_EQ(got, c.chosen);
  }
  // The paths under /nothing don't exist, so an attempt to read them would have left an error
  // line.
  EXPECT_TRUE(LogLinesWith("Couldn't read file").empty());
}

TEST_F(WindowRequestsTest, ReadsTheOneChosenFile) {
  // The explicit length keeps the leading zero byte, which would otherwise end the string at once.
  // It counts the eleven bytes written here and the literal's own terminating zero.
  const std::string bytes("\x00\x01\xff text \xc3\xa9", 12);
  WriteFile(workDir_ / "save.dat", bytes);
  WriteFile(workDir_ / "empty.dat", "");
  struct Case {
    fs::path file;
    std::string content;
  };
  const std::vector<Case> cases = {{workDir_ / "save.dat", bytes}, {workDir_ / "empty.dat", ""}};
  size_t index = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file.string());
    Open(FILE_DIALOG_OPEN, "", true);
    Answer(1, {c.file.string()});
    CefRefPtr<CefListValue> reply = Reply(index++);
    EXPECT_EQ(reply->GetInt(0), 1);
    EXPECT_TRUE(reply->GetBool(1));
    EXPECT_EQ(reply->GetString(2).ToString(), c.file.string());
    CefRefPtr<CefBinaryValue> data = reply->GetBinary(3);
    std::string got;
    // An empty file may come without a binary value; got then stays empty and still matches. The
    // inner check avoids taking the address of a first byte that isn't there.
    if (data) {
      got.resize(data->GetSize());
      if (!got.empty()) data->GetData(&got[0], got.size(), 0);
    }
    EXPECT_EQ(got, c.content);
  }
}

TEST_F(WindowRequestsTest, FileThatCannotBeReadAnswersAsCancelled) {
  fs::create_directories(workDir_ / "folder");
  WriteFile(workDir_ / "large.bin", "");
  // One byte above the limit, 67108865 against 67108864 (64 MiB), so the boundary itself is
  // tested. Resizing gives the file its length without writing that much data.
  fs::resize_file(workDir_ / "large.bin", RunFileDialogCallback::MAX_FILE_BYTES + 1);
  // Opening a pipe for reading normally blocks until a writer appears, so the pipe has to be
  // turned down by its type or the reply would never come.
  ASSERT_EQ(mkfifo((workDir_ / "pipe").c_str(), 0600), 0);
  struct Case {
    fs::path file;
    std::string reason;
  };
  std::vector<Case> cases = {
      {workDir_ / "missing.txt", "No such file or directory"},
      {workDir_ / "folder", "Is a directory"},
      {workDir_ / "pipe", "not a regular file"},
      {workDir_ / "large.bin", "larger than 67108864 bytes"},
  };
  // Root can read a file whatever its permission bits say, so this case holds only for other
  // users.
  if (geteuid() != 0) {
    WriteFile(workDir_ / "closed.txt", "secret");
    fs::permissions(workDir_ / "closed.txt", fs::no_perms);
    cases.push_back({workDir_ / "closed.txt", "Permission denied"});
  }
  size_t index = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file.string());
    Open(FILE_DIALOG_OPEN, "", true);
    Answer(0, {c.file.string()});
    CefRefPtr<CefListValue> reply = Reply(index++);
    // Same shape as a cancelled dialog: the page learns that there is no file, and the reason goes
    // only to the log.
    ASSERT_EQ(reply->GetSize(), 3u);
    EXPECT_FALSE(reply->GetBool(1));
    EXPECT_EQ(reply->GetList(2)->GetSize(), 0u);
    // The path is part of the searched text, so lines from earlier cases don't count towards this
    // one.
    std::vector<std::string> lines =
        LogLinesWith("Couldn't read file \"" + c.file.string() + "\": " + c.reason);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find(":ERROR:shared/ui/RunFileDialogCallback("), std::string::npos);
  }
}

TEST_F(WindowRequestsTest, SecondDialogWaitsForTheFirst) {
  Open(FILE_DIALOG_OPEN, "", false, {}, 0, "first");
  Open(FILE_DIALOG_OPEN, "", false, {}, 0, "second");
  CefRefPtr<PageBrowser> other = new PageBrowser();
  OnUi([&] { windows_->OpenFileDialog(other, FILE_DIALOG_OPEN, "other", "", {}, 0, false); });
  // Another window's dialog does not wait for this one's.
  EXPECT_EQ(other->Dialogs().size(), 1u);
  // The second request is held back and not dropped; it shows up as soon as the first is answered
  // below.
  ASSERT_EQ(browser_->Dialogs().size(), 1u);
  EXPECT_EQ(browser_->Dialogs()[0].title, "first");
  EXPECT_TRUE(browser_->Messages().empty());

  Answer(0, {"/first"});
  ASSERT_EQ(browser_->Dialogs().size(), 2u);
  EXPECT_EQ(browser_->Dialogs()[1].title, "second");
  Answer(0, {"/second"});
  EXPECT_EQ(Reply(0)->GetList(2)->GetString(0).ToString(), "/first");
  EXPECT_EQ(Reply(1)->GetList(2)->GetString(0).ToString(), "/second");
  // Starts at a wrong value so that the check fails if the lambda never ran.
  size_t pending = 1;
  OnUi([&] { pending = windows_->Dialogs()->PendingFor(browser_); });
  EXPECT_EQ(pending, 0u);
}

TEST_F(WindowRequestsTest, DefaultPathFoldersAreMadeBeforeTheDialog) {
  // A folder dialog gets its whole default path created, while the save dialog below gets just the
  // parent, since the last part is the file's name. This first dialog is never answered, so the
  // later ones stay queued, yet their folders must exist already: they are made when the request
  // arrives.
  Open(FILE_DIALOG_OPEN_FOLDER, (workDir_ / "new/deeper").string(), false);
  EXPECT_TRUE(fs::is_directory(workDir_ / "new/deeper"));

  Open(FILE_DIALOG_SAVE, (workDir_ / "a/b/name.txt").string(), false);
  EXPECT_TRUE(fs::is_directory(workDir_ / "a/b"));
  EXPECT_FALSE(fs::exists(workDir_ / "a/b/name.txt"));

  // A bare file name and an empty path make nothing.
  size_t before = std::distance(fs::directory_iterator(workDir_), fs::directory_iterator());
  Open(FILE_DIALOG_OPEN, "bare.txt", false);
  Open(FILE_DIALOG_OPEN_FOLDER, "", false);
  // An unchanged entry count proves that neither call created anything directly in the work
  // folder.
  EXPECT_EQ(std::distance(fs::directory_iterator(workDir_), fs::directory_iterator()), before);
  EXPECT_TRUE(LogLinesWith("Couldn't create directory").empty());
}

TEST_F(WindowRequestsTest, FolderThatCannotBeMadeIsLoggedAndTheDialogOpens) {
  WriteFile(workDir_ / "file", "x");
  // A regular file occupies the path, so it can't become a folder, neither as the default path
  // itself nor as the parent of name.txt.
  Open(FILE_DIALOG_OPEN_FOLDER, (workDir_ / "file").string(), false);
  Open(FILE_DIALOG_SAVE, (workDir_ / "file/name.txt").string(), false);
  // The folder dialog's path is quoted, the parent of a file dialog is not.
  EXPECT_EQ(LogLinesWith("Couldn't create directory \"" + (workDir_ / "file").string() + "\": ")
                .size(),
            1u);
  EXPECT_EQ(LogLinesWith("Couldn't create directory " + (workDir_ / "file").string() + ": ").size(),
            1u);
  // Cancelling the first dialog lets the queued second one through, which shows that both opened
  // despite the errors.
  Answer(0, {});
  EXPECT_EQ(browser_->Dialogs().size(), 2u);
}

TEST_F(WindowRequestsTest, LogWindowsAndSearch) {
  OnUi([&] {
    windows_->OpenLogWindow(4);
    windows_->OpenLogWindow(4);
    // A repeated number and a negative one are passed on unchanged; neither is merged nor rejected
    // here.
    windows_->OpenLogWindow(-2);
    windows_->SearchPage(browser_, "needle", true, false, true);
    windows_->StopSearch(browser_);
  });
  EXPECT_EQ(logWindows_, (std::vector<int>{4, 4, -2}));
  std::vector<FindCall> finds = browser_->Finds();
  ASSERT_EQ(finds.size(), 1u);
  EXPECT_EQ(finds[0].identifier, 0);
  EXPECT_EQ(finds[0].text, "needle");
  EXPECT_TRUE(finds[0].forward);
  EXPECT_FALSE(finds[0].matchCase);
  EXPECT_TRUE(finds[0].findNext);
  // The recorded flag is StopFinding's clearSelection, so ending a search also clears the
  // highlighted match.
  EXPECT_EQ(browser_->StopFindings(), std::vector<bool>{true});
  EXPECT_TRUE(browser_->Messages().empty());
}

}  // namespace
}  // namespace uitest
