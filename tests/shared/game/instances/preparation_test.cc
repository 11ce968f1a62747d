#include <string>
#include <vector>

#include <boost/filesystem.hpp>
#include <gtest/gtest.h>

#include "../fixtures/InstanceFixture.h"
#include "shared/game/AssetIndex.h"
#include "shared/game/ClientStarter.h"
#include "shared/game/Downloadable.h"
#include "shared/game/GameFile.h"
#include "shared/game/GameLibrary.h"

namespace instances_test {
namespace {

const std::string kJar = "client jar bytes";
const std::string kLibrary = "library jar bytes!";
const std::string kObjectOne = "first asset";
const std::string kObjectTwo = "second asset, longer";

// A version with a client jar, one library and an asset index of two objects, all described
// with their digests, and the store that serves them.
class PreparationTest : public InstanceTest {
 protected:
  void SetUp() override {
    InstanceTest::SetUp();
    index_ = R"({"objects": {"a/one.ogg": {"hash": ")" + Sha1Of(kObjectOne) +
             R"(", "size": )" + std::to_string(kObjectOne.size()) +
             R"(}, "b/two.ogg": {"hash": ")" + Sha1Of(kObjectTwo) + R"(", "size": )" +
             std::to_string(kObjectTwo.size()) + "}}}";
    Serve("versions/1.0/1.0.jar", kJar);
    Serve("libraries/a/b/c/1.0/c-1.0.jar", kLibrary);
    Serve("indexes/idx.json", index_);
    Serve("objects/" + ObjectPath(kObjectOne), kObjectOne);
    Serve("objects/" + ObjectPath(kObjectTwo), kObjectTwo);
  }

  static std::string ObjectPath(const std::string& content) {
    std::string hash = Sha1Of(content);
    return hash.substr(0, 2) + "/" + hash;
  }

  fs::path JarPath() const { return workDir_ / "versions/1.0/1.0.jar"; }
  fs::path LibraryPath() const { return workDir_ / "libraries/a/b/c/1.0/c-1.0.jar"; }
  fs::path IndexPath() const { return workDir_ / "assets/indexes/idx.json"; }
  fs::path ObjectFile(const std::string& content) const {
    return workDir_ / "assets/objects" / ObjectPath(content);
  }

  void InstallEverything() {
    WriteFile(JarPath(), kJar);
    WriteFile(LibraryPath(), kLibrary);
    WriteFile(IndexPath(), index_);
    WriteFile(ObjectFile(kObjectOne), kObjectOne);
    WriteFile(ObjectFile(kObjectTwo), kObjectTwo);
  }

  // |indexDescription| is the version's "assetIndex" dictionary.
  // |statedJarSize| replaces the client jar's true size in its description.
  std::shared_ptr<ClientStarter> MakeStarter(const std::string& indexDescription,
                                             size_t statedJarSize = kJar.size()) {
    CefRefPtr<GameFile> jar = GameFile::Create(
        "1.0", Dict(R"({"size": )" + std::to_string(statedJarSize) + R"(, "sha1": ")" +
                    Sha1Of(kJar) + R"(", "url": ")" + server_->Url("/versions/1.0/1.0.jar") +
                    R"("})"));
    boost::optional<LaunchError> error;
    boost::optional<GameLibrary> library = GameLibrary::Create(
        Dict(R"({"name": "a.b:c:1.0", "downloads": {"artifact": {"size": )" +
             std::to_string(kLibrary.size()) + R"(, "sha1": ")" + Sha1Of(kLibrary) +
             R"(", "url": ")" + server_->Url("/libraries/a/b/c/1.0/c-1.0.jar") + R"("}}})"),
        error);
    EXPECT_TRUE(library);
    return std::make_shared<ClientStarter>(
        0, callbacks_, "1.0", jar, nullptr, std::vector<GameLibrary>{*library},
        AssetIndex::Create("idx", Dict(indexDescription)), ClientStarter::Installs(),
        fs::path("/usr/bin/java"), std::vector<std::string>(), std::vector<std::string>(),
        ClientStarter::Substitutions(), "game.Main", workDir_, workDir_ / "game");
  }

  std::string DescribedIndex() const {
    return R"({"sha1": ")" + Sha1Of(index_) + R"(", "size": )" + std::to_string(index_.size()) +
           "}";
  }

  // [instance id, present, total] of the one "ready".
  std::vector<std::string> ReadyCounts() const {
    std::vector<CefRefPtr<CefListValue>> ready = Callbacks(*browser_, "ready");
    EXPECT_EQ(ready.size(), 1u);
    if (ready.empty()) return {};
    return {std::to_string(ready[0]->GetInt(0)), ready[0]->GetString(1).ToString(),
            ready[0]->GetString(2).ToString()};
  }

  std::string index_;
};

std::string Bytes(size_t count) { return std::to_string(count); }

TEST_F(PreparationTest, EverythingGoodGivesReadyWithEqualCountsAndNothingQueued) {
  InstallEverything();
  auto starter = MakeStarter(DescribedIndex());
  starter->Prepare();

  std::string all = Bytes(kJar.size() + kLibrary.size() + kObjectOne.size() + kObjectTwo.size());
  EXPECT_EQ(ReadyCounts(), (std::vector<std::string>{"0", all, all}));
  EXPECT_EQ(CountCallbacks(*browser_, "failed"), 0u);
  EXPECT_TRUE(starter->GetDownloadQueue().empty());
  EXPECT_EQ(starter->GetTotalBytes(), 0u);
  EXPECT_EQ(server_->CountRequests("/indexes/idx.json"), 0u);
  EXPECT_TRUE(fs::is_directory(workDir_ / "game"));
}

TEST_F(PreparationTest, MissingAndWrongFilesAreCountedAndQueued) {
  InstallEverything();
  fs::remove(LibraryPath());
  WriteFile(ObjectFile(kObjectTwo), "wrong size");
  auto starter = MakeStarter(DescribedIndex());
  starter->Prepare();

  size_t total = kJar.size() + kLibrary.size() + kObjectOne.size() + kObjectTwo.size();
  size_t present = kJar.size() + kObjectOne.size();
  EXPECT_EQ(ReadyCounts(), (std::vector<std::string>{"0", Bytes(present), Bytes(total)}));
  ASSERT_EQ(starter->GetDownloadQueue().size(), 2u);
  EXPECT_EQ(starter->GetDownloadQueue()[0]->target, LibraryPath());
  EXPECT_EQ(starter->GetDownloadQueue()[1]->target, ObjectFile(kObjectTwo));
  EXPECT_EQ(starter->GetTotalBytes(), kLibrary.size() + kObjectTwo.size());
  EXPECT_FALSE(fs::exists(ObjectFile(kObjectTwo)));
}

TEST_F(PreparationTest, FileLargerThanItsStatedSizeLeavesNothingToDo) {
  InstallEverything();
  // The digest vouches for the jar, so the smaller stated size must not make the work to do
  // wrap around to a huge count.
  auto starter = MakeStarter(DescribedIndex(), kJar.size() - 4);
  starter->Prepare();

  size_t present = kJar.size() + kLibrary.size() + kObjectOne.size() + kObjectTwo.size();
  EXPECT_EQ(ReadyCounts(), (std::vector<std::string>{"0", Bytes(present), Bytes(present - 4)}));
  EXPECT_EQ(starter->GetTotalBytes(), 0u);
  EXPECT_TRUE(starter->GetDownloadQueue().empty());
}

TEST_F(PreparationTest, AssetObjectOfRightSizeButOtherContentIsAccepted) {
  InstallEverything();
  WriteFile(ObjectFile(kObjectOne), std::string(kObjectOne.size(), 'x'));
  auto starter = MakeStarter(DescribedIndex());
  starter->Prepare();
  EXPECT_EQ(CountCallbacks(*browser_, "ready"), 1u);
  EXPECT_TRUE(starter->GetDownloadQueue().empty());
}

TEST_F(PreparationTest, ThreeFailedChecksArriveInQueueOrderInOneFailed) {
  InstallEverything();
  // A folder where a file belongs cannot be checked.
  for (const fs::path& path : {ObjectFile(kObjectTwo), LibraryPath(), JarPath()}) {
    fs::remove(path);
    fs::create_directories(path);
  }
  auto starter = MakeStarter(DescribedIndex());
  starter->Prepare();

  EXPECT_EQ(CountCallbacks(*browser_, "ready"), 0u);
  ASSERT_EQ(CountCallbacks(*browser_, "failed"), 1u);
  auto errors = FailedErrors(*browser_);
  ASSERT_EQ(errors.size(), 3u);
  EXPECT_EQ(ErrorFile(errors[0]), JarPath().string());
  EXPECT_EQ(ErrorFile(errors[1]), LibraryPath().string());
  EXPECT_EQ(ErrorFile(errors[2]), ObjectFile(kObjectTwo).string());
  for (const auto& error : errors) EXPECT_EQ(error->GetString("error").ToString(), "cant_access_file");
}

TEST_F(PreparationTest, MissingAssetIndexIsDownloadedBeforeTheObjectsAreKnown) {
  InstallEverything();
  fs::remove(IndexPath());
  auto starter = MakeStarter(DescribedIndex());
  starter->Prepare();

  EXPECT_EQ(server_->CountRequests("/indexes/idx.json"), 1u);
  EXPECT_EQ(ReadFile(IndexPath()), index_);
  EXPECT_EQ(CountCallbacks(*browser_, "ready"), 1u);
  EXPECT_EQ(starter->GetAssetIndex()->objects.size(), 2u);
}

TEST_F(PreparationTest, FailedAssetIndexDownloadIsTheOneError) {
  InstallEverything();
  fs::remove(IndexPath());
  fs::remove(storeDir_ / "indexes/idx.json");
  auto starter = MakeStarter(DescribedIndex());
  starter->Prepare();
  EXPECT_EQ(FailedCodes(*browser_), std::vector<std::string>{"failed_to_download"});
  EXPECT_EQ(CountCallbacks(*browser_, "ready"), 0u);
}

TEST_F(PreparationTest, CorruptCachedIndexIsReplacedByAFreshCopy) {
  InstallEverything();
  // Without a digest or size the cached copy cannot be judged before it is read.
  WriteFile(IndexPath(), "{\"objects\": {,}");
  auto starter = MakeStarter("{}");
  starter->Prepare();

  EXPECT_EQ(server_->CountRequests("/indexes/idx.json"), 1u);
  EXPECT_EQ(ReadFile(IndexPath()), index_);
  EXPECT_EQ(CountCallbacks(*browser_, "ready"), 1u);
  EXPECT_EQ(CountCallbacks(*browser_, "failed"), 0u);
}

TEST_F(PreparationTest, CorruptDownloadedIndexFailsAndIsNotKept) {
  InstallEverything();
  fs::remove(IndexPath());
  Serve("indexes/idx.json", "[1, 2]");
  auto starter = MakeStarter("{}");
  starter->Prepare();

  EXPECT_EQ(FailedCodes(*browser_), std::vector<std::string>{"corrupt_asset_index"});
  EXPECT_FALSE(fs::exists(IndexPath()));
}

TEST_F(PreparationTest, GameDirThatIsAFileFails) {
  InstallEverything();
  WriteFile(workDir_ / "game", "not a folder");
  auto starter = MakeStarter(DescribedIndex());
  starter->Prepare();
  auto errors = FailedErrors(*browser_);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0]->GetString("error").ToString(), "cant_create_directory");
  EXPECT_EQ(ErrorFile(errors[0]), (workDir_ / "game").string());
  EXPECT_TRUE(errors[0]->HasKey("details"));
}

}  // namespace
}  // namespace instances_test
