/*
 * Checks how a path from the page is resolved against the work directory, classified, and reported
 * as locked or free. The fixture lays out real files, folders and a link, and `Describe` turns one
 * reply into a line of type, path and lock state for the tables to compare. Under a lock
 * directory, allowed paths come back relative to the work directory and refused ones absolute. The
 * later tests cover paths that can't be resolved and the containment check itself.
 */
#include <sys/stat.h>

#include <string>

#include <gtest/gtest.h>

#include "RequestsFixture.h"
#include "shared/ui/FileInfoRequest.h"

namespace uitest {
namespace {

class FileInfoTest : public RequestsTest {
 protected:
  void SetUp() override {
    RequestsTest::SetUp();
    fs::create_directories(workDir_ / "game" / "saves");
    WriteFile(workDir_ / "game" / "options.txt", "x");
    fs::create_directory_symlink(workDir_ / "game", workDir_ / "link");
    fs::create_directories(root_ / "lock" / "inside");
    // Shares its leading characters with `lock`, so a comparison of plain strings would take it
    // for a path inside.
    fs::create_directories(root_ / "lockx");
    fs::create_directories(root_ / "etc");
  }

  // type, path, locked of |path| as the page would hear them.
  std::string Describe(const boost::optional<fs::path>& lockDir, const std::string& path) {
    FileInfoRequest request(workDir_, lockDir);
    CefRefPtr<PageBrowser> browser = new PageBrowser();
    // The reply is collected right after this, without waiting, so it has to be sent before
    // `GetFileInfo` returns.
    OnUi([&] { request.GetFileInfo(browser, 3, path); });
    auto replies = browser->MessagesNamed("file_info_callback");
    EXPECT_EQ(replies.size(), 1u);
    // A failed expectation doesn't leave the function, so without this the index below would read
    // past an empty vector.
    if (replies.empty()) return "";
    EXPECT_EQ(replies[0].arguments->GetInt(0), 3);
    CefRefPtr<CefDictionaryValue> info = replies[0].arguments->GetDictionary(1);
    EXPECT_EQ(info->GetSize(), 3u);
    return info->GetString("type").ToString() + " " + info->GetString("path").ToString() + " " +
           (info->GetBool("locked") ? "locked" : "free");
  }
};

TEST_F(FileInfoTest, WithoutLockDirectoryEveryPathIsResolvedAndFree) {
  const std::string work = workDir_.string();
  struct Case {
    std::string path;
    std::string expected;
  };
  // In the fifth row `saves/..` and `x/..` cancel out, which leaves `game/missing/y`; nothing is
  // there, so the type is `none`, but the path is still told in full. `/dev/null` exists and is
  // neither file nor folder, hence `unknown`.
  const std::vector<Case> cases = {
      {"", "directory " + work + " free"},
      {"game", "directory " + work + "/game free"},
      {"game/options.txt", "file " + work + "/game/options.txt free"},
      {"link/options.txt", "file " + work + "/game/options.txt free"},
      {"game/./saves/../missing/x/../y", "none " + work + "/game/missing/y free"},
      {work + "/game/saves", "directory " + work + "/game/saves free"},
      {"/dev/null", "unknown /dev/null free"},
  };
  for (const Case& c : cases) EXPECT_EQ(Describe(boost::none, c.path), c.expected) << c.path;
}

TEST_F(FileInfoTest, LockDirectoryDecidesWhatThePageMayUse) {
  const std::string root = root_.string();
  const std::string work = workDir_.string();
  fs::create_directories(workDir_ / "mods");
  fs::create_directories(workDir_ / "mods2");
  struct Case {
    fs::path lock;
    std::string path;
    std::string expected;
  };
  // The path is resolved before it is compared: with `mods` as the lock directory, `mods/../game`
  // becomes `game` and is refused. A refused path still tells its real type. The lock directory is
  // resolved too, so `link` stands for `game` and `game/saves` lies inside it.
  const std::vector<Case> cases = {
      // Inside the work directory: allowed paths are told relative to it.
      {workDir_, "", "directory . free"},
      {workDir_, "game/saves", "directory game/saves free"},
      {workDir_ / "mods", "mods", "directory mods free"},
      {workDir_ / "mods", "mods/a/b", "none mods/a/b free"},
      {workDir_ / "mods", "mods2", "directory " + work + "/mods2 locked"},
      {workDir_ / "mods", "mods/../game", "directory " + work + "/game locked"},
      {workDir_ / "mods", "game", "directory " + work + "/game locked"},
      // Outside the work directory: allowed paths start with "..".
      {root_ / "lock", root + "/lock", "directory ../lock free"},
      {root_ / "lock", root + "/lock/inside", "directory ../lock/inside free"},
      {root_ / "lock", root + "/lock/../etc", "directory " + root + "/etc locked"},
      {root_ / "lock", root + "/lockx", "directory " + root + "/lockx locked"},
      {root_ / "lock", "game", "directory " + work + "/game locked"},
      // The lock directory's own spelling does not matter.
      {root_ / "lock/", root + "/lock/inside", "directory ../lock/inside free"},
      {root_ / "lock/./inside/..", root + "/lock/inside", "directory ../lock/inside free"},
      {workDir_ / "link", "game/saves", "directory game/saves free"},
      // Nor whether it existed yet.
      {root_ / "later/", root + "/later/x", "none ../later/x free"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Describe(c.lock, c.path), c.expected) << c.lock << " " << c.path;
  }
}

TEST_F(FileInfoTest, UnresolvablePathIsNoneWithAnEmptyPath) {
  if (geteuid() == 0) GTEST_SKIP() << "root searches every folder";
  fs::create_directories(workDir_ / "closed" / "inner");
  // With no right to search `closed`, looking up `inner` fails with an error instead of a plain
  // "not found".
  fs::permissions(workDir_ / "closed", fs::no_perms);
  std::string described = Describe(boost::none, "closed/inner/file");
  fs::permissions(workDir_ / "closed", fs::owner_all);
  // The two spaces enclose the empty path.
  EXPECT_EQ(described, "none  free");
  // Compares the type alone and leaves path and lock state open.
  EXPECT_EQ(Describe(workDir_, "closed/inner/file").substr(0, 5), "none ");
}

TEST_F(FileInfoTest, LinkLoopIsNoneWithAnEmptyPath) {
  fs::create_symlink(workDir_ / "loop", workDir_ / "loop");
  EXPECT_EQ(Describe(boost::none, "loop/x"), "none  free");
  // An empty path counts as outside any lock directory, as `IsWithin` has it below, so the same
  // loop that was free is now locked.
  EXPECT_EQ(Describe(workDir_, "loop/x"), "none  locked");
}

TEST_F(FileInfoTest, ElementWiseContainment) {
  // Containment goes by whole path elements: a folder contains itself, and a trailing slash on it
  // changes nothing.
  EXPECT_TRUE(FileInfoRequest::IsWithin("/lock", "/lock"));
  EXPECT_TRUE(FileInfoRequest::IsWithin("/lock/a", "/lock/"));
  EXPECT_FALSE(FileInfoRequest::IsWithin("/lockx", "/lock"));
  EXPECT_FALSE(FileInfoRequest::IsWithin("/lo", "/lock"));
  EXPECT_FALSE(FileInfoRequest::IsWithin("", "/lock"));
  EXPECT_FALSE(FileInfoRequest::IsWithin("/lock", ""));
  EXPECT_FALSE(FileInfoRequest::IsWithin("/", "/lock"));
}

}  // namespace
}  // namespace uitest
