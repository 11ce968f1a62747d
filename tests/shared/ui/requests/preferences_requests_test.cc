/*
 * Checks that the launcher's preferences are stored and read back unchanged, and that a failed
 * write leaves the earlier state intact. `Write` and `Read` run the handler on the UI thread; the
 * tests then look at the file on disk, the reply and the log. A failed write shows up in the log
 * alone, while a failed read puts its error text in the reply. The last tests break writes at
 * different stages, up to killing a process in the middle of one.
 */
#include <signal.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include <gtest/gtest.h>

#include "RequestsFixture.h"
#include "shared/ui/PreferencesRequests.h"

namespace uitest {
namespace {

// Holds a handler for the work directory. A test may replace `preferences_` with one for another
// folder, but the path helpers below go on naming files in `workDir_`.
class PreferencesTest : public RequestsTest {
 protected:
  void SetUp() override {
    RequestsTest::SetUp();
    preferences_ = std::make_unique<PreferencesRequests>(workDir_);
  }

  fs::path Preferences() const { return workDir_ / "launcher_profiles.json"; }
  fs::path Backup() const { return workDir_ / "launcher_profiles.json.backup"; }

  void Write(const std::string& text) { OnUi([&] { preferences_->WritePreferences(text); }); }

  // [token, error text, content] of one read.
  CefRefPtr<CefListValue> Read(int token = 7) {
    // A new browser for each read, so that `replies` holds the answer to this call alone.
    CefRefPtr<PageBrowser> browser = new PageBrowser();
    OnUi([&] { preferences_->ReadPreferences(browser, token); });
    auto replies = browser->MessagesNamed("read_preferences_callback");
    EXPECT_EQ(replies.size(), 1u);
    // Gives the caller an empty list to fail its expectations on, instead of indexing an empty
    // vector.
    if (replies.empty()) return CefListValue::Create();
    EXPECT_EQ(replies[0].arguments->GetSize(), 3u);
    EXPECT_EQ(replies[0].arguments->GetInt(0), token);
    return replies[0].arguments;
  }

  // A `.tmp` file beside the preferences is what an interrupted write leaves behind. After a write
  // that ran to its end, successful or not, there must be none.
  std::vector<fs::path> TempFiles() const {
    std::vector<fs::path> found;
    for (const auto& entry : fs::directory_iterator(workDir_)) {
      if (entry.path().extension() == ".tmp") found.push_back(entry.path());
    }
    return found;
  }

  std::unique_ptr<PreferencesRequests> preferences_;
};

TEST_F(PreferencesTest, TextIsStoredAndReadBackByteForByte) {
  // None of these may be interpreted or normalised. The third needs an explicit length, as a plain
  // literal would end at its first NUL: 4 + 2 + 4 + 1 + 3 characters and the literal's closing NUL
  // make 15.
  const std::string texts[] = {
      R"({"profiles": {"a": {"name": "Ünïcødé ☃ 𝄞"}}})",
      "not json at all, {[",
      std::string("line\r\nwith\0nul", 15),
      "",
  };
  for (const std::string& text : texts) {
    Write(text);
    EXPECT_EQ(ReadFile(Preferences()), text);
    // The empty text has to come back empty; `{}` is the answer for a missing file only.
    CefRefPtr<CefListValue> reply = Read();
    EXPECT_EQ(reply->GetString(1).ToString(), "");
    EXPECT_EQ(reply->GetString(2).ToString(), text);
  }
  EXPECT_TRUE(TempFiles().empty());
  // The file may hold the user's account data: nobody else reads it.
  struct stat info;
  ASSERT_EQ(stat(Preferences().c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
}

TEST_F(PreferencesTest, BackupIsItsOwnFileAndNeverRead) {
  OnUi([&] { preferences_->BackupPreferences("backup text"); });
  EXPECT_EQ(ReadFile(Backup()), "backup text");
  EXPECT_FALSE(fs::exists(Preferences()));
  CefRefPtr<CefListValue> reply = Read();
  EXPECT_EQ(reply->GetString(1).ToString(), "");
  // The read doesn't fall back to the backup: it gives the answer for a missing file.
  EXPECT_EQ(reply->GetString(2).ToString(), "{}");
}

TEST_F(PreferencesTest, ReadOfWhatIsNotAReadableFile) {
  struct Case {
    const char* name;
    std::function<void(const fs::path&)> make;
    std::string error;
    std::string content;
  };
  // A missing file and a link to nowhere read as `{}` without an error, but an existing empty file
  // reads as empty text. Nobody writes to the pipe, so a read that opened it and waited would hang
  // the test. The large file is one byte over the limit and is made by resizing, without writing
  // its content.
  const std::vector<Case> cases = {
      {"missing", [](const fs::path&) {}, "", "{}"},
      {"empty", [](const fs::path& p) { WriteFile(p, ""); }, "", ""},
      {"folder", [](const fs::path& p) { fs::create_directories(p); }, "Is a directory", ""},
      {"pipe", [](const fs::path& p) { ASSERT_EQ(mkfifo(p.c_str(), 0600), 0); },
       "Could not read " + Preferences().string() + ": not a regular file", ""},
      {"too large",
       [](const fs::path& p) {
         WriteFile(p, "");
         fs::resize_file(p, PreferencesRequests::MAX_READ_BYTES + 1);
       },
       "Could not read " + Preferences().string() + ": larger than 16777216 bytes", ""},
      {"dangling link",
       [this](const fs::path& p) { fs::create_symlink(workDir_ / "nowhere", p); }, "", "{}"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    boost::system::error_code ignored;
    // Each row leaves another kind of entry at this path, so it is cleared first.
    fs::remove_all(Preferences(), ignored);
    c.make(Preferences());
    CefRefPtr<CefListValue> reply = Read();
    EXPECT_EQ(reply->GetString(1).ToString(), c.error);
    EXPECT_EQ(reply->GetString(2).ToString(), c.content);
  }
}

TEST_F(PreferencesTest, LargestAllowedFileIsReadWhole) {
  // Exactly the limit is still accepted; one byte more is refused in the table above.
  std::string text(PreferencesRequests::MAX_READ_BYTES, 'x');
  Write(text);
  CefRefPtr<CefListValue> reply = Read();
  EXPECT_EQ(reply->GetString(1).ToString(), "");
  EXPECT_EQ(reply->GetString(2).ToString().size(), text.size());
}

TEST_F(PreferencesTest, UnreadableFileGivesTheSystemMessage) {
  if (geteuid() == 0) GTEST_SKIP() << "root reads every file";
  WriteFile(Preferences(), "secret");
  // Needs no undoing: on POSIX, deleting a file depends on the rights of its folder, not on its
  // own.
  fs::permissions(Preferences(), fs::no_perms);
  CefRefPtr<CefListValue> reply = Read();
  EXPECT_EQ(reply->GetString(1).ToString(), "Permission denied");
  EXPECT_EQ(reply->GetString(2).ToString(), "");
}

TEST_F(PreferencesTest, MissingWorkDirectoryLogsEveryWrite) {
  fs::path missing = root_ / "gone";
  preferences_ = std::make_unique<PreferencesRequests>(missing);
  OnUi([&] {
    preferences_->WritePreferences("a");
    preferences_->BackupPreferences("b");
  });
  for (const char* name : {"launcher_profiles.json", "launcher_profiles.json.backup"}) {
    const std::string text = "Could not write to " + (missing / name).string();
    std::vector<std::string> lines;
    for (const std::string& line : LogLinesWith(text)) {
      // The name of the main file is also the beginning of the backup's name, so the search finds
      // both lines. Comparing the end of the line keeps the one that is meant.
      if (line.size() >= text.size() && line.compare(line.size() - text.size(), text.size(), text) == 0) {
        lines.push_back(line);
      }
    }
    ASSERT_EQ(lines.size(), 1u) << name;
    EXPECT_NE(lines[0].find(":ERROR:shared/ui/PreferencesRequests("), std::string::npos);
  }
  // One system message for each of the two failed writes.
  EXPECT_EQ(LogLinesWith("No such file or directory").size(), 2u);
  CefRefPtr<CefListValue> reply = Read();
  EXPECT_EQ(reply->GetString(1).ToString(), "");
  EXPECT_EQ(reply->GetString(2).ToString(), "{}");
}

TEST_F(PreferencesTest, FailedWriteKeepsTheOldFile) {
  if (geteuid() == 0) GTEST_SKIP() << "root writes into read-only folders";
  Write("old");
  // Takes away the right to create files in the folder, while the old file itself stays writable.
  // An overwrite in place would therefore succeed, and the test would notice it.
  fs::permissions(workDir_, fs::owner_read | fs::owner_exe);
  Write("new");
  fs::permissions(workDir_, fs::owner_all);
  EXPECT_EQ(ReadFile(Preferences()), "old");
  EXPECT_EQ(LogLinesWith("Could not write to " + Preferences().string()).size(), 1u);
  EXPECT_EQ(LogLinesWith("Permission denied").size(), 1u);
}

TEST_F(PreferencesTest, FailedRenameLeavesNoTemporaryFile) {
  // A file can't replace a folder that isn't empty, so the write fails at its last step, the
  // rename.
  fs::create_directories(Preferences() / "inside");
  Write("new");
  EXPECT_TRUE(fs::is_directory(Preferences() / "inside"));
  EXPECT_EQ(LogLinesWith("Could not write to " + Preferences().string()).size(), 1u);
  EXPECT_TRUE(TempFiles().empty());
}

// A launcher killed while writing leaves the old or the new text, never a mixture.
TEST_F(PreferencesTest, KillDuringWriteLeavesAWholeFile) {
  // Different letters and lengths make any mixture or cut-off text unequal to the whole ones, and
  // the sizes make a write long enough to be hit.
  const std::string old(2 * 1024 * 1024, 'o');
  const std::string first(4 * 1024 * 1024, 'a');
  const std::string second(3 * 1024 * 1024, 'b');
  Write(old);
  for (int round = 0; round < 5; ++round) {
    pid_t child = -1;
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    // Forked from the UI thread, so the child's one thread may run the handler.
    OnUi([&] {
      child = fork();
      if (child == 0) {
        close(ready[0]);
        // Runs until the parent kills it, alternating between the two texts.
        for (int i = 0;; ++i) {
          preferences_->WritePreferences(i % 2 ? second : first);
          if (i == 0) {
            char c = 1;
            // `_exit` skips the exit handlers and buffered output that the child copied from the
            // test process.
            if (write(ready[1], &c, 1) != 1) _exit(1);
          }
        }
      }
    });
    ASSERT_GT(child, 0);
    // With the parent's copy closed, the read below ends at once if the child dies early, instead
    // of blocking for good.
    close(ready[1]);
    char c;
    // The byte arrives after the child's first write is complete. From then on `old` is gone,
    // which is why it isn't accepted below.
    ASSERT_EQ(read(ready[0], &c, 1), 1);
    close(ready[0]);
    // Kill it somewhere in a later write.
    usleep(1000 * (round + 1));
    // The pause before this grows from 1 to 5 milliseconds over the rounds, so the kill lands at
    // different points.
    ASSERT_EQ(kill(child, SIGKILL), 0);
    int status = 0;
    // Makes sure that the child is gone before its file is read.
    ASSERT_EQ(waitpid(child, &status, 0), child);
    std::string content = ReadFile(Preferences());
    EXPECT_TRUE(content == first || content == second) << "round " << round << ": "
                                                       << content.size() << " bytes";
    // A killed writer can't tidy up, so leftovers are allowed here and removed before the next
    // round.
    for (const fs::path& temp : TempFiles()) fs::remove(temp);
  }
}

}  // namespace
}  // namespace uitest
