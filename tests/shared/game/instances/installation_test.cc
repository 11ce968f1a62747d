/*
 * Checks the two steps that put version descriptions into the work folder. CheckInstallation
 * compares the files with the wanted texts, deletes wrong copies and leaves in GetInstalls the ids
 * still to be written; InstallVersion then writes those. Failures reach the page as "failed"
 * callbacks, which the tests read back from a recording browser.
 */
#include <functional>
#include <set>
#include <string>
#include <vector>

#include <boost/filesystem.hpp>
#include <gtest/gtest.h>

#include "../fixtures/InstanceFixture.h"

namespace instances_test {
namespace {

const std::string kText = "{\"id\": \"X\"}";

// Takes the work folder as a parameter so that the setUp functions of the cases, which have no
// fixture at hand, can use it too.
fs::path VersionFileIn(const fs::path& work, const std::string& id) {
  return work / "versions" / id / (id + ".json");
}

class InstallationTest : public InstanceTest {
 protected:
  fs::path VersionFile(const std::string& id) const { return VersionFileIn(workDir_, id); }
  // Once CheckInstallation has run, these are the ids that InstallVersion would write, not all
  // those given at the start.
  std::set<std::string> InstallIds(const ClientStarter& starter) const {
    std::set<std::string> ids;
    for (const auto& entry : starter.GetInstalls()) ids.insert(entry.first);
    return ids;
  }
};

// One scenario: setUp prepares the folder before the starter is made, and toWrite is what must
// remain of installs after the check.
struct CheckCase {
  const char* name;
  std::function<void(const fs::path& work)> setUp;
  ClientStarter::Installs installs;
  bool result;
  std::set<std::string> toWrite;
  const char* failure;  // empty: no "failed"
};

TEST_F(InstallationTest, CheckDecidesWhatTheLaunchWrites) {
  std::vector<CheckCase> cases = {
      {"equal file is kept", [](const fs::path& work) { WriteFile(VersionFileIn(work, "X"), kText); },
       {{"X", kText}}, true, {}, ""},
      {"missing file is written",
       [](const fs::path&) {}, {{"X", kText}}, true, {"X"}, ""},
      {"extra newline is replaced",
       [](const fs::path& work) { WriteFile(VersionFileIn(work, "X"), kText + "\n"); },
       {{"X", kText}}, true, {"X"}, ""},
      {"folder named like the file",
       [](const fs::path& work) { fs::create_directories(VersionFileIn(work, "X")); },
       {{"X", kText}}, false, {}, "cant_access_file"},
      {"file where the folder belongs",
       [](const fs::path& work) { WriteFile(work / "versions" / "X", "in the way"); },
       {{"X", kText}}, true, {"X"}, ""},
      {"id leaving the versions folder",
       [](const fs::path& work) { WriteFile(work / "x" / "x.json", "outside"); },
       {{"../x", kText}}, true, {}, ""},
      {"several ids, the middle one failing",
       [](const fs::path& work) {
         // The check stops at this folder. "a" is missing and already noted for writing, while "c"
         // is stale but never reached, so only "a" is expected.
         fs::create_directories(VersionFileIn(work, "b"));
         WriteFile(VersionFileIn(work, "c"), "stale");
       },
       {{"a", kText}, {"b", kText}, {"c", kText}}, false, {"a"}, "cant_access_file"},
  };
  for (CheckCase& check : cases) {
    SCOPED_TRACE(check.name);
    // Cases share the fixture, so each begins with an empty folder and a browser of its own. The
    // callbacks are made after browser_ is replaced, so that failures are recorded there and not
    // in the browser of the case before.
    fs::remove_all(workDir_);
    fs::create_directories(workDir_);
    CefRefPtr<RecordingBrowser> browser = new RecordingBrowser();
    browser_ = browser;
    callbacks_ = NewCallbacks();
    check.setUp(workDir_);
    auto starter = MakeBareStarter(check.installs, AssetIndex::Create("idx", nullptr));

    EXPECT_EQ(starter->CheckInstallation(), check.result);
    EXPECT_EQ(InstallIds(*starter), check.toWrite);
    // Looks at the first character, which is the terminating zero when no failure is expected.
    if (*check.failure) {
      EXPECT_EQ(FailedCodes(*browser), std::vector<std::string>{check.failure});
    } else {
      EXPECT_EQ(CountCallbacks(*browser, "failed"), 0u);
    }
  }
}

TEST_F(InstallationTest, WrongCopyIsDeletedAtCheckAndWrittenAtLaunch) {
  WriteFile(VersionFile("X"), kText + "\n");
  auto starter = MakeBareStarter({{"X", kText}}, AssetIndex::Create("idx", nullptr));
  ASSERT_TRUE(starter->CheckInstallation());
  // One extra newline is enough to make the copy wrong. From here until InstallVersion there is no
  // description on disk.
  EXPECT_FALSE(fs::exists(VersionFile("X")));
  ASSERT_TRUE(starter->InstallVersion());
  EXPECT_EQ(ReadFile(VersionFile("X")), kText);
  // Only the description itself is left: the temporary copy was renamed into place.
  size_t files = 0;
  for (fs::directory_iterator it(VersionFile("X").parent_path()), end; it != end; ++it) ++files;
  EXPECT_EQ(files, 1u);
}

TEST_F(InstallationTest, InstallStopsAtAFileWhereTheFolderBelongs) {
  WriteFile(workDir_ / "versions" / "X", "in the way");
  auto starter =
      MakeBareStarter({{"X", kText}, {"Y", kText}}, AssetIndex::Create("idx", nullptr));
  // The file in the way doesn't fail the check, since X.json simply can't be found beneath it. It
  // matters only when the folder has to be made.
  ASSERT_TRUE(starter->CheckInstallation());
  EXPECT_FALSE(starter->InstallVersion());
  auto errors = FailedErrors(*browser_);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0]->GetString("error").ToString(), "cant_create_directory");
  // The error names the description that couldn't be written, not the file blocking its folder.
  EXPECT_EQ(ErrorFile(errors[0]), VersionFile("X").string());
  // Y would have been writable, so its absence shows that the first failure ends the installation.
  EXPECT_FALSE(fs::exists(VersionFile("Y")));
}

// Such ids are skipped without an error: both steps succeed, and not even the versions folder is
// created.
TEST_F(InstallationTest, IdsOutsideTheFolderAreNeverWritten) {
  auto starter = MakeBareStarter({{"../x", kText}, {"", kText}, {"..", kText}},
                                 AssetIndex::Create("idx", nullptr));
  ASSERT_TRUE(starter->CheckInstallation());
  ASSERT_TRUE(starter->InstallVersion());
  EXPECT_FALSE(fs::exists(workDir_ / "x"));
  EXPECT_FALSE(fs::exists(workDir_ / "versions"));
}

TEST_F(InstallationTest, DescriptionIsInstalledExactlyWhenItsNameFits) {
  // 250 characters and ".json" make the longest name a folder may hold; the copy written on
  // the way must not need more. One character more and only the folder can be made.
  std::string longest(250, 'v');
  auto fits = MakeBareStarter({{longest, kText}}, AssetIndex::Create("idx", nullptr));
  // No check comes first here, so the installs given to the starter are written as they are.
  ASSERT_TRUE(fits->InstallVersion());
  EXPECT_EQ(ReadFile(VersionFile(longest)), kText);

  // 251 characters plus the five of ".json" make 256, one more than the 255 a file name may have,
  // while the folder name of 251 still fits.
  std::string tooLong(251, 'w');
  auto starter = MakeBareStarter({{tooLong, kText}}, AssetIndex::Create("idx", nullptr));
  EXPECT_FALSE(starter->InstallVersion());
  EXPECT_EQ(FailedCodes(*browser_), std::vector<std::string>{"failed_to_install_version"});
  EXPECT_TRUE(fs::is_directory(workDir_ / "versions" / tooLong));
  // The failed attempt must not leave a temporary copy behind.
  EXPECT_TRUE(fs::is_empty(workDir_ / "versions" / tooLong));
}

}  // namespace
}  // namespace instances_test
