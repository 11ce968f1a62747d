/*
 * Runs the file class against real temporary folders: path cleaning, creation and removal,
 * hashing, permissions, copying, searching and launching a program. Failures are expected as
 * false, an empty string, a nonzero code or an unchanged path, not as exceptions. Checks that need
 * permission bits to be enforced run as an unprivileged user, because root passes over those bits,
 * and are skipped where privileges cannot be dropped. The search tests share one small tree and
 * compare paths relative to its root.
 */
#include <sys/stat.h>

#include <algorithm>
#include <string>
#include <vector>

#include <boost/filesystem.hpp>
#include <gtest/gtest.h>

#include "startpad/files/File.h"
#include "startpad/files/FindFilesPatterns.h"
#include "startpad/files/LogFile.h"
#include "support/startpad/TempFolder.h"
#include "support/startpad/Unprivileged.h"

namespace {

namespace fs = boost::filesystem;

// The SHA-1 of no bytes at all. It keeps an empty file apart from a failed read, which gives an
// empty string.
constexpr char kEmptyDigest[] = "da39a3ee5e6b4b0d3255bfef95601890afd80709";

TEST(FilePathTest, SanitisedPaths) {
  struct Case {
    std::string path;
    bool stripLeading;
    std::string expected;
  };
  // Backslashes become slashes and trailing slashes go, even if nothing is left: two backslashes
  // end as an empty path. Leading slashes go only when asked for, and doubled slashes inside a
  // path stay.
  const std::vector<Case> cases = {
      {"a\\b\\c", false, "a/b/c"},
      {"/x/y///", false, "/x/y"},
      {"\\\\", false, ""},
      {"///", true, ""},
      {"//lead/x/", true, "lead/x"},
      {"/lead", false, "/lead"},
      {"a//b", false, "a//b"},
      {"", false, ""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.expected, sanitizeFilePath(c.path, c.stripLeading)) << c.path;
}

TEST(FilePathTest, JoinedPaths) {
  // An empty child adds no separator, so the parent's path comes back cleaned.
  EXPECT_EQ("/dir", File(File("/dir/"), "").path);
  EXPECT_EQ("/dir/sub/file", File(File("/dir"), "sub\\file\\").path);
  EXPECT_EQ("./runtime/jre-x64/bin/java", File(File("./runtime/jre-x64"), "bin/java").path);
  // The child's leading slash is kept next to the separator, hence two slashes.
  EXPECT_EQ("/dir//x", File(File("/dir"), "/x").path);
  File original("/a/b");
  File copy(original);
  EXPECT_EQ("/a/b", copy.path);
  // A copy takes the path and has a stream of its own, which starts closed.
  EXPECT_FALSE(copy.stream.is_open());
}

TEST(FileTest, KindsAndFolders) {
  test::TempFolder temp;
  const std::string file = temp.write("f.txt", "x");
  EXPECT_TRUE(File(file).exist());
  EXPECT_TRUE(File(file).isFile());
  EXPECT_FALSE(File(file).isDirectory());
  EXPECT_TRUE(File(temp.path().string()).isDirectory());
  EXPECT_FALSE(File(temp.path().string()).isFile());
  EXPECT_FALSE(File(temp.at("missing")).exist());
  EXPECT_FALSE(File(temp.at("missing")).isFile());

  // mkDir makes a single level and "a" does not exist yet; mkDirs on the next line makes the whole
  // chain, after which mkDir can add "a/b/d".
  EXPECT_FALSE(File(temp.at("a/b")).mkDir());
  EXPECT_TRUE(File(temp.at("a/b/c")).mkDirs());
  EXPECT_TRUE(File(temp.at("a/b/c")).mkDirs()) << "an existing folder counts as made";
  EXPECT_TRUE(File(temp.at("a/b/d")).mkDir());
  // A plain file stands where a parent folder would be needed.
  EXPECT_FALSE(File(file + "/below").mkDirs());

  temp.write("a/b/c/deep.txt", "y");
  // Removes the folder with everything in it; a second removal finds nothing and answers false.
  EXPECT_TRUE(File(temp.at("a")).remove());
  EXPECT_FALSE(File(temp.at("a")).exist());
  EXPECT_FALSE(File(temp.at("a")).remove());
}

TEST(FileTest, OpenFileAnswersWhetherTheFileOpened) {
  test::TempFolder temp;
  File folder(temp.path().string());
  EXPECT_FALSE(folder.openFile(std::ios::out | std::ios::binary));
  File unreachable(temp.at("missing/file"));
  EXPECT_FALSE(unreachable.openFile(std::ios::out | std::ios::binary));
  File fresh(temp.at("fresh"));
  ASSERT_TRUE(fresh.openFile(std::ios::out | std::ios::binary));
  fresh.write("abc", 3);
  // The file is read back through a second handle, which sees only what has left the stream's
  // buffer.
  fresh.flush();
  EXPECT_EQ("abc", test::ReadFileBytes(fresh.path));
  fresh.close();
  // This stream did not open, so the write goes nowhere; it is enough that both calls return.
  folder.write("x", 1);
  folder.flush();
}

TEST(FileTest, Sha1Digests) {
  test::TempFolder temp;
  EXPECT_EQ("", File(temp.path().string()).getSHA1());
  EXPECT_EQ("", File(temp.at("missing")).getSHA1());
  EXPECT_EQ(kEmptyDigest, File(temp.write("empty", "")).getSHA1());
  File abc(temp.write("abc", "abc"));
  EXPECT_EQ("a9993e364706816aba3e25717850c26c9cd0d89d", abc.getSHA1());
  // getSHA1 closes the stream it opened, so the object can be hashed again.
  EXPECT_FALSE(abc.stream.is_open());
  EXPECT_EQ("a9993e364706816aba3e25717850c26c9cd0d89d", abc.getSHA1()) << "the stream reopens";
}

TEST(FileTest, Sha1OfAnUnreadableFileIsEmpty) {
  test::TempFolder temp;
  const std::string secret = temp.write("secret", "abc");
  ::chmod(secret.c_str(), 0200);
  // Mode 0200 grants no read permission to anyone, but root could read the file regardless, hence
  // the other user.
  const auto result = test::RunAsNobody([&] { return File(secret).getSHA1().empty(); });
  if (result == test::UnprivilegedResult::kCannotDropPrivileges)
    GTEST_SKIP() << "no unprivileged user";
  EXPECT_EQ(test::UnprivilegedResult::kTrue, result);
}

TEST(FileTest, WriteableAsAnOrdinaryUser) {
  test::TempFolder temp;
  const std::string own = temp.at("own");
  fs::create_directories(own);
  ::chmod(own.c_str(), 0777);
  const std::string locked = temp.at("locked");
  fs::create_directories(locked);
  ::chmod(locked.c_str(), 0555);
  const std::string lockedFile = temp.write("locked.bin", "x");
  ::chmod(lockedFile.c_str(), 0444);

  // Folders are asked with and without a trailing slash, and a missing path is not writeable even
  // inside a writeable folder. The runner answers with one result, so a failure does not tell
  // which condition broke.
  const auto result = test::RunAsNobody([&] {
    return File(own).isWriteable() && File(own + "/").isWriteable() &&
           !File(locked).isWriteable() && !File(locked + "/").isWriteable() &&
           !File(lockedFile).isWriteable() && !File(own + "/missing").isWriteable();
  });
  if (result == test::UnprivilegedResult::kCannotDropPrivileges)
    GTEST_SKIP() << "no unprivileged user";
  EXPECT_EQ(test::UnprivilegedResult::kTrue, result);
}

TEST(FileTest, ExecutableBitsAreAddedWhereReadBitsAre) {
  test::TempFolder temp;
  struct Case {
    mode_t before;
    mode_t after;
  };
  // Each read bit brings the execute bit of the same class: 0640 has read for owner and group, so
  // 0110 is added and gives 0750. With 0200 there is no read bit and nothing changes.
  for (const Case& c : std::vector<Case>{{0644, 0755}, {0600, 0700}, {0640, 0750}, {0755, 0755},
                                         {0200, 0200}}) {
    const std::string path = temp.write("program", "#!/bin/sh\n");
    ::chmod(path.c_str(), c.before);
    EXPECT_EQ(0, File(path).setExecutableFlag());
    struct stat status;
    ASSERT_EQ(0, ::stat(path.c_str(), &status));
    // The mask drops the file type bits that st_mode also holds.
    EXPECT_EQ(c.after, status.st_mode & 07777) << std::oct << c.before;
  }
  EXPECT_NE(0, File(temp.at("missing")).setExecutableFlag());
}

TEST(FileTest, PathsAreResolved) {
  test::TempFolder temp;
  // The temporary folder may lie behind a symbolic link, and resolved paths come back without it.
  const std::string real = fs::canonical(temp.path()).string();
  const std::string made = File(temp.at("x/../y/new")).createDirectoryAndGetFullPath();
  EXPECT_EQ(real + "/y/new", made);
  EXPECT_TRUE(fs::is_directory(made));
  EXPECT_EQ(real + "/y", File(temp.at("y/new/..")).getAbsolutePath());
  // A path that does not exist is answered as given, and asking creates nothing, unlike
  // createDirectoryAndGetFullPath.
  EXPECT_EQ(temp.at("nothing/here"), File(temp.at("nothing/here")).getAbsolutePath());
  EXPECT_FALSE(fs::exists(temp.at("nothing")));

  const std::string file = temp.write("plain", "x");
  EXPECT_EQ(file + "/sub", File(file + "/sub").createDirectoryAndGetFullPath())
      << "a failed creation answers the path unchanged";
}

TEST(FileTest, CopyAndMove) {
  test::TempFolder temp;
  File source(temp.write("source", "contents"));
  EXPECT_TRUE(source.copy(temp.at("copied")));
  EXPECT_EQ("contents", test::ReadFileBytes(temp.at("copied")));
  // Copying an empty file answers false just like a missing one, so false does not prove that the
  // source is absent.
  EXPECT_FALSE(File(temp.write("empty", "")).copy(temp.at("copied-empty")));
  EXPECT_FALSE(File(temp.at("missing")).copy(temp.at("copied-missing")));

  LogFile log(temp.at("log.txt"), false, true);
  EXPECT_TRUE(source.move(temp.at("moved"), log));
  // The object still names the old path after the move, where nothing is left.
  EXPECT_FALSE(source.exist());
  EXPECT_EQ("contents", test::ReadFileBytes(temp.at("moved")));
  EXPECT_FALSE(File(temp.at("missing")).move(temp.at("nowhere"), log));
}

class FindFilesTest : public testing::Test {
 protected:
  void SetUp() override {
    temp_.write("root.txt", "");
    temp_.write("root_tmp.bin", "");
    temp_.write("one_tmp/inner.txt", "");
    temp_.write("one_tmp/sub/leaf.tmp", "");
  }

  // The last argument names the folder that is searched, not the File the call is made on. Results
  // begin with that folder's path, so its length plus one for the slash is cut off.
  std::vector<std::string> Find(FileSearchType type, const std::string& pattern,
                                bool recursive) {
    std::vector<File> found;
    File(".").findFiles(type, pattern, recursive, found, temp_.path().string());
    std::vector<std::string> relative;
    for (const File& file : found)
      relative.push_back(file.path.substr(temp_.path().string().size() + 1));
    return relative;
  }

  test::TempFolder temp_;
};

// A folder is listed first, directly followed by its own results, and the files of a level come
// after its folders. So the four entries of one_tmp precede the two root files.
TEST_F(FindFilesTest, FoldersComeFirstEachWithItsOwnResults) {
  const std::vector<std::string> found = Find(ALL, FindFilesPatterns::mAllFiles, true);
  ASSERT_EQ(6u, found.size());
  EXPECT_EQ((std::vector<std::string>{"one_tmp", "one_tmp/sub", "one_tmp/sub/leaf.tmp",
                                      "one_tmp/inner.txt"}),
            std::vector<std::string>(found.begin(), found.begin() + 4));
  // The order of files within one folder depends on the directory listing, so the last two are put
  // in order before comparing.
  EXPECT_EQ((std::vector<std::string>{"root.txt", "root_tmp.bin"}),
            (std::vector<std::string>{std::min(found[4], found[5]), std::max(found[4], found[5])}));
}

TEST_F(FindFilesTest, TypesPatternsAndRecursion) {
  auto sorted = [](std::vector<std::string> v) {
    std::sort(v.begin(), v.end());
    return v;
  };
  EXPECT_EQ((std::vector<std::string>{"root.txt", "root_tmp.bin"}),
            sorted(Find(FILES_ONLY, FindFilesPatterns::mAllFiles, false)));
  EXPECT_EQ((std::vector<std::string>{"one_tmp"}),
            Find(DIRECTORIES_ONLY, FindFilesPatterns::mAllFiles, false));
  EXPECT_EQ((std::vector<std::string>{"one_tmp", "one_tmp/sub"}),
            Find(DIRECTORIES_ONLY, FindFilesPatterns::mAllFiles, true));
  EXPECT_EQ((std::vector<std::string>{"one_tmp"}),
            Find(DIRECTORIES_ONLY, FindFilesPatterns::mFilesSuffixedWith_tmp, true));
  // Patterns are matched against the name and not the path: one_tmp/inner.txt is missing although
  // its folder contains "tmp".
  EXPECT_EQ((std::vector<std::string>{"one_tmp/sub/leaf.tmp", "root_tmp.bin"}),
            Find(FILES_ONLY, FindFilesPatterns::mFilesContainingTmp, true));
  EXPECT_EQ((std::vector<std::string>{"one_tmp/inner.txt", "one_tmp/sub/leaf.tmp",
                                      "root.txt", "root_tmp.bin"}),
            sorted(Find(FILES_ONLY, FindFilesPatterns::mAllFiles, true)));
  // An unknown pattern matches nothing instead of everything.
  EXPECT_TRUE(Find(ALL, "not a predicate", true).empty());

  std::vector<File> found;
  // A missing start folder gives no results and no error.
  File(".").findFiles(ALL, FindFilesPatterns::mAllFiles, true, found, temp_.at("missing"));
  EXPECT_TRUE(found.empty());
}

TEST_F(FindFilesTest, AFolderLinkThatPointsUpEnds) {
  fs::create_symlink(temp_.path(), temp_.path() / "one_tmp" / "loop");
  std::vector<File> found;
  File(".").findFiles(DIRECTORIES_ONLY, FindFilesPatterns::mAllFiles, true, found,
                      temp_.path().string());
  // Without following the link there would be three folders: one_tmp, sub and loop. More than
  // three shows that the link was entered, and reaching this line shows that the search ended.
  EXPECT_GT(found.size(), 3u);
}

TEST(LaunchApplicationTest, RunsTheProgramInItsFolder) {
  test::TempFolder temp;
  LogFile log(temp.at("log.txt"), false, false);
  File shell("/bin/sh");
  // After the script, "sh" becomes $0 and "a b" becomes $1. The space must survive, so arguments
  // go to the program one by one. out.txt is read right afterwards, so the shell has to be
  // finished when the call returns.
  ASSERT_TRUE(shell.launchApplication({"-c", "pwd > out.txt; echo \"$1\" >> out.txt", "sh", "a b"},
                                      temp.path().string(), true, log));
  EXPECT_EQ(fs::canonical(temp.path()).string() + "\na b\n", test::ReadFileBytes(temp.at("out.txt")));
  // The log begins with the UTF-8 mark and names the folder as it was passed in, not resolved.
  EXPECT_EQ("\xEF\xBB\xBFLaunch directory " + temp.path().string() + "\nLaunch file: /bin/sh\n",
            test::ReadFileBytes(temp.at("log.txt")));
  EXPECT_FALSE(File(temp.at("missing-program")).launchApplication({}, "", true, log));
}

}  // namespace
