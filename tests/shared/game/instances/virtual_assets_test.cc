/*
 * Checks ReconstructAssets, which copies the objects of a virtual index from their digest-named
 * files to readable names under assets/virtual/idx. The tests store objects, put obstacles or
 * stale files in the tree, parse an index and rebuild. They then look at the tree, at files
 * outside it that must stay as they are, and at the reported error if a copy fails.
 */
#include <string>
#include <vector>

#include <boost/filesystem.hpp>
#include <gtest/gtest.h>

#include "../fixtures/InstanceFixture.h"

namespace instances_test {
namespace {

const std::string kOne = "asset one";
const std::string kTwo = "asset two";

class VirtualAssetsTest : public InstanceTest {
 protected:
  fs::path Assets() const { return workDir_ / "assets"; }
  fs::path Root() const { return Assets() / "virtual" / "idx"; }

  // Both contents are nine bytes long, which is the size written into the index below.
  fs::path StoreObject(const std::string& content) {
    std::string hash = Sha1Of(content);
    fs::path path = Assets() / "objects" / hash.substr(0, 2) / hash;
    WriteFile(path, content);
    return path;
  }

  // An index whose names lead inside and outside the virtual root.
  std::shared_ptr<ClientStarter> StarterWithIndex(bool isVirtual) {
    std::string one = Sha1Of(kOne);
    std::string two = Sha1Of(kTwo);
    // Two names stay inside the root. The third would climb to assets/virtual/escape.ogg and the
    // fourth is absolute; both point to an object that exists, so a missing source cannot be the
    // reason they are not copied.
    WriteFile(Assets() / "indexes" / "idx.json",
              R"({"objects": {"a/b/c.ogg": {"hash": ")" + one + R"(", "size": 9},
                  "a/d.ogg": {"hash": ")" + two + R"(", "size": 9},
                  "../escape.ogg": {"hash": ")" + two + R"(", "size": 9},
                  "/abs.ogg": {"hash": ")" + two + R"(", "size": 9}}})");
    auto index = AssetIndex::Create("idx", Dict(isVirtual ? R"({"virtual": true})" : "{}"));
    // Parse returns an error or nothing, so a false result means success. It is called here
    // because these tests skip Prepare, which would otherwise read the index.
    EXPECT_FALSE(index->Parse(Assets()));
    return MakeBareStarter({}, index);
  }
};

TEST_F(VirtualAssetsTest, RebuildCopiesEveryNameAndRemovesStaleFiles) {
  StoreObject(kOne);
  StoreObject(kTwo);
  WriteFile(Root() / "old" / "stale.ogg", "stale");
  WriteFile(Root() / "a" / "d.ogg", kTwo);
  fs::create_directories(Root() / "a" / "b" / "c.ogg");  // an empty folder in the way
  auto starter = StarterWithIndex(true);

  ASSERT_TRUE(starter->ReconstructAssets());
  EXPECT_EQ(ReadFile(Root() / "a" / "b" / "c.ogg"), kOne);
  EXPECT_EQ(ReadFile(Root() / "a" / "d.ogg"), kTwo);
  EXPECT_FALSE(fs::exists(Root() / "old" / "stale.ogg"));
  // Stale files are removed, but the folder that held them stays.
  EXPECT_TRUE(fs::is_directory(Root() / "old"));
  EXPECT_FALSE(fs::exists(Assets() / "virtual" / "escape.ogg"));
  EXPECT_FALSE(fs::exists("/abs.ogg"));
  // The exact set shows that neither outside name was copied under some other name within the
  // root.
  EXPECT_EQ(collectExistingPaths(Assets(), "idx"),
            (std::set<fs::path>{Root() / "a" / "b" / "c.ogg", Root() / "a" / "d.ogg"}));
  EXPECT_EQ(CountCallbacks(*browser_, "failed"), 0u);
}

TEST_F(VirtualAssetsTest, LinkInTheWayIsReplacedByAFile) {
  StoreObject(kOne);
  StoreObject(kTwo);
  WriteFile(root_ / "elsewhere.ogg", "keep me");
  fs::create_directories(Root() / "a");
  fs::create_symlink(root_ / "elsewhere.ogg", Root() / "a" / "d.ogg");
  auto starter = StarterWithIndex(true);

  ASSERT_TRUE(starter->ReconstructAssets());
  EXPECT_FALSE(fs::is_symlink(Root() / "a" / "d.ogg"));
  EXPECT_EQ(ReadFile(Root() / "a" / "d.ogg"), kTwo);
  // Writing through the link would have changed this file, so the link itself has to go before the
  // copy is made.
  EXPECT_EQ(ReadFile(root_ / "elsewhere.ogg"), "keep me");
}

TEST_F(VirtualAssetsTest, IndexThatIsNotVirtualLeavesTheTreeAlone) {
  WriteFile(Root() / "old" / "stale.ogg", "stale");
  auto starter = StarterWithIndex(false);
  // No objects are stored here, so a rebuild that tried to copy would fail instead of returning
  // true.
  ASSERT_TRUE(starter->ReconstructAssets());
  EXPECT_TRUE(fs::exists(Root() / "old" / "stale.ogg"));
}

TEST_F(VirtualAssetsTest, FailedRebuildIsReportedOnceWithThePath) {
  StoreObject(kOne);  // the second object is missing
  auto starter = StarterWithIndex(true);

  EXPECT_FALSE(starter->ReconstructAssets());
  auto errors = FailedErrors(*browser_);
  ASSERT_EQ(CountCallbacks(*browser_, "failed"), 1u);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0]->GetString("error").ToString(), "cant_copy_file");
  // The path is that of the missing source in the object store, not of the name it was to be
  // copied to. Three index names use this object, yet a single error is sent.
  EXPECT_EQ(ErrorFile(errors[0]),
            (Assets() / "objects" / Sha1Of(kTwo).substr(0, 2) / Sha1Of(kTwo)).string());
  EXPECT_NE(errors[0]->GetString("details").ToString().find("No such file"), std::string::npos);
}

TEST_F(VirtualAssetsTest, RootThatIsAFileFails) {
  StoreObject(kOne);
  StoreObject(kTwo);
  // Both objects exist, so the failure comes from the destination: no folder can be made below a
  // regular file.
  WriteFile(Root(), "not a folder");
  auto starter = StarterWithIndex(true);
  EXPECT_FALSE(starter->ReconstructAssets());
  EXPECT_EQ(FailedCodes(*browser_), std::vector<std::string>{"cant_copy_file"});
}

}  // namespace
}  // namespace instances_test
