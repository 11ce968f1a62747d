/*
 * Runs ClientStarter::Prepare against a work directory and a local store whose contents are set up
 * file by file, then compares the "ready" or "failed" message with the files and the download
 * queue left behind. The fixture describes one version and serves its files; a test installs them,
 * damages some, builds a starter and prepares it. The asset index has to be read before the
 * objects are known, so its own failures are tested apart from those of the objects. A second
 * fixture repeats the checks with 300 objects to show that order survives parallel work.
 */
#include <algorithm>
#include <sstream>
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

// The lengths matter to the counts below: 16 bytes for the jar, 18 for the library, 11 and 20 for
// the two objects, 65 in all.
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
    // The digests and sizes are computed from the contents, so changing a constant above keeps the
    // index true. The finished text is served and is also what DescribedIndex() measures.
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

  // Objects are stored under their digest, in a folder named by its first two digits: a digest
  // starting with "ab12" lies at ab/ab12... both in the store and in the work directory.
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

  // Puts good copies of all five files in place. Tests call this first and then break what they
  // are about, so that nothing else adds to the errors or the queue.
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
    // The digest is that of the true jar even when |statedJarSize| differs, which lets a test set
    // the two against each other.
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
    // The null pointer is the logger configuration, so the queue starts with the jar and the
    // library; the objects follow once Prepare has read the index.
    return std::make_shared<ClientStarter>(
        0, callbacks_, "1.0", jar, nullptr, std::vector<GameLibrary>{*library},
        AssetIndex::Create("idx", Dict(indexDescription)), ClientStarter::Installs(),
        fs::path("/usr/bin/java"), std::vector<std::string>(), std::vector<std::string>(),
        ClientStarter::Substitutions(), "game.Main", workDir_, workDir_ / "game");
  }

  // Measures |index_| at the time of the call, so a fixture that replaces the index must do so
  // before a test asks for its description.
  std::string DescribedIndex() const {
    return R"({"sha1": ")" + Sha1Of(index_) + R"(", "size": )" + std::to_string(index_.size()) +
           "}";
  }

  // [instance id, present, total] of the one "ready".
  std::vector<std::string> ReadyCounts() const {
    // A count other than one is recorded as a failure without stopping the test. The empty result
    // then fails the caller's comparison instead of reading past the end of the list.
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

  // All 65 bytes are present, so both counts read "65". They are compared as text because "ready"
  // carries them as strings.
  std::string all = Bytes(kJar.size() + kLibrary.size() + kObjectOne.size() + kObjectTwo.size());
  EXPECT_EQ(ReadyCounts(), (std::vector<std::string>{"0", all, all}));
  EXPECT_EQ(CountCallbacks(*browser_, "failed"), 0u);
  EXPECT_TRUE(starter->GetDownloadQueue().empty());
  EXPECT_EQ(starter->GetTotalBytes(), 0u);
  // The cached index matches its digest and size, so it must be used without asking the store.
  EXPECT_EQ(server_->CountRequests("/indexes/idx.json"), 0u);
  EXPECT_TRUE(fs::is_directory(workDir_ / "game"));
}

TEST_F(PreparationTest, MissingAndWrongFilesAreCountedAndQueued) {
  InstallEverything();
  fs::remove(LibraryPath());
  // These 10 bytes stand where 20 are expected, so the size alone gives the file away.
  WriteFile(ObjectFile(kObjectTwo), "wrong size");
  auto starter = MakeStarter(DescribedIndex());
  starter->Prepare();

  size_t total = kJar.size() + kLibrary.size() + kObjectOne.size() + kObjectTwo.size();
  // The jar and the first object make 27 of the 65 bytes present. The other 38, 18 for the library
  // and 20 for the second object, are the total to download.
  size_t present = kJar.size() + kObjectOne.size();
  EXPECT_EQ(ReadyCounts(), (std::vector<std::string>{"0", Bytes(present), Bytes(total)}));
  ASSERT_EQ(starter->GetDownloadQueue().size(), 2u);
  EXPECT_EQ(starter->GetDownloadQueue()[0]->target, LibraryPath());
  EXPECT_EQ(starter->GetDownloadQueue()[1]->target, ObjectFile(kObjectTwo));
  EXPECT_EQ(starter->GetTotalBytes(), kLibrary.size() + kObjectTwo.size());
  // The file of the wrong size is deleted during preparation, before any download of its
  // replacement has begun.
  EXPECT_FALSE(fs::exists(ObjectFile(kObjectTwo)));
}

TEST_F(PreparationTest, FileLargerThanItsStatedSizeLeavesNothingToDo) {
  InstallEverything();
  // The digest vouches for the jar, so the smaller stated size must not make the work to do
  // wrap around to a huge count.
  auto starter = MakeStarter(DescribedIndex(), kJar.size() - 4);
  starter->Prepare();

  size_t present = kJar.size() + kLibrary.size() + kObjectOne.size() + kObjectTwo.size();
  // The present count uses the jar's 16 real bytes and the total its 12 stated ones, so "ready"
  // says 65 of 61. An unsigned 61 - 65 would wrap around, hence the check for zero below.
  EXPECT_EQ(ReadyCounts(), (std::vector<std::string>{"0", Bytes(present), Bytes(present - 4)}));
  EXPECT_EQ(starter->GetTotalBytes(), 0u);
  EXPECT_TRUE(starter->GetDownloadQueue().empty());
}

TEST_F(PreparationTest, AssetObjectOfRightSizeButOtherContentIsAccepted) {
  InstallEverything();
  // Same length, other bytes. Assets are judged by size here and not by digest, which is also why
  // their queue entries have |verifyHash| off.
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
    // The folders are made in the reverse of queue order, so errors listed in the order of their
    // making would fail the checks below.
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

  // One request is enough: the downloaded index is kept at its path and read from there on, and
  // its two objects then turn out to be installed already.
  EXPECT_EQ(server_->CountRequests("/indexes/idx.json"), 1u);
  EXPECT_EQ(ReadFile(IndexPath()), index_);
  EXPECT_EQ(CountCallbacks(*browser_, "ready"), 1u);
  EXPECT_EQ(starter->GetAssetIndex()->objects.size(), 2u);
}

TEST_F(PreparationTest, FailedAssetIndexDownloadIsTheOneError) {
  InstallEverything();
  fs::remove(IndexPath());
  // With the copy gone from the store as well as from the work directory, the request for the
  // index has nothing to return.
  fs::remove(storeDir_ / "indexes/idx.json");
  auto starter = MakeStarter(DescribedIndex());
  starter->Prepare();
  // The jar, the library and the objects are in place, but without an index preparation ends in
  // this error and sends no "ready".
  EXPECT_EQ(FailedCodes(*browser_), std::vector<std::string>{"failed_to_download"});
  EXPECT_EQ(CountCallbacks(*browser_, "ready"), 0u);
}

TEST_F(PreparationTest, CorruptCachedIndexIsReplacedByAFreshCopy) {
  InstallEverything();
  // Without a digest or size the cached copy cannot be judged before it is read.
  WriteFile(IndexPath(), "{\"objects\": {,}");
  // An empty description states neither digest nor size, so the damage shows when the text is
  // parsed. That must lead to one download and not to a failure.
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
  // This is valid JSON, but a list where a dictionary is needed. The download itself succeeds and
  // the content is what fails.
  Serve("indexes/idx.json", "[1, 2]");
  auto starter = MakeStarter("{}");
  starter->Prepare();

  EXPECT_EQ(FailedCodes(*browser_), std::vector<std::string>{"corrupt_asset_index"});
  // A kept copy would be found as the cached index by the next preparation.
  EXPECT_FALSE(fs::exists(IndexPath()));
}

TEST_F(PreparationTest, GameDirThatIsAFileFails) {
  InstallEverything();
  // A regular file takes the name of the game folder. The other files are good, so the folder is
  // the one thing that can fail.
  WriteFile(workDir_ / "game", "not a folder");
  auto starter = MakeStarter(DescribedIndex());
  starter->Prepare();
  auto errors = FailedErrors(*browser_);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0]->GetString("error").ToString(), "cant_create_directory");
  EXPECT_EQ(ErrorFile(errors[0]), (workDir_ / "game").string());
  EXPECT_TRUE(errors[0]->HasKey("details"));
}

// An index of many objects, so that both pool threads check and make entries side by side:
// every seventh object is missing, every eleventh has the wrong size and every thirteenth is
// a folder, which cannot be checked.
class ManyObjectsPreparationTest : public PreparationTest {
 protected:
  static constexpr int kObjects = 300;

  void SetUp() override {
    // The base class builds and serves the small index first. |index_| is then replaced without
    // being served again, so the store keeps the old one; that does not matter while the installed
    // copy matches DescribedIndex() and is not requested.
    PreparationTest::SetUp();
    index_ = "{\"objects\": {";
    for (int i = 0; i < kObjects; ++i) {
      // Names in byte order are the order of the objects.
      const std::string name = "sounds/" + std::to_string(1000 + i) + ".ogg";
      contents_.push_back("asset " + std::to_string(i));
      // The separator is left out before the first entry, as JSON allows no stray comma.
      index_ += std::string(i ? ", " : "") + "\"" + name + "\": {\"hash\": \"" +
                Sha1Of(contents_.back()) + "\", \"size\": " +
                std::to_string(contents_.back().size()) + "}";
    }
    index_ += "}}";
    WriteFile(JarPath(), kJar);
    WriteFile(LibraryPath(), kLibrary);
    WriteFile(IndexPath(), index_);
    for (int i = 0; i < kObjects; ++i) {
      // The order of these tests settles numbers with several divisors: 0, 91 and 143 become
      // folders, while 77 gets the wrong size although 7 divides it too. The loops in the tests
      // below depend on the same order.
      if (i % 13 == 0) {
        fs::create_directories(ObjectFile(contents_[i]));
      } else if (i % 11 == 0) {
        // Nine bytes are added, so the size is wrong whatever the length of the content.
        WriteFile(ObjectFile(contents_[i]), contents_[i] + " and more");
      } else if (i % 7 != 0) {
        WriteFile(ObjectFile(contents_[i]), contents_[i]);
      }
    }
    // Logging starts last, once the files are written, and goes to a file under |root_| that
    // EngineLogMessages() reads back.
    engineLog_ = root_ / "engine.log";
    cefengine::InitLogging(engineLog_.string(), LOGSEVERITY_INFO);
  }

  void TearDown() override {
    // The log is turned away from this test's file before the base class tears down, so that later
    // tests do not go on writing to it.
    cefengine::InitLogging("", LOGSEVERITY_DEFAULT);
    PreparationTest::TearDown();
  }

  static std::string DisplayName(int object) { return std::to_string(1000 + object) + ".ogg"; }

  // The messages of the engine log's lines, in the order written.
  std::vector<std::string> EngineLogMessages() const {
    std::vector<std::string> messages;
    std::istringstream lines(ReadFile(engineLog_));
    const std::string marker = "launcher/launcher (main) ";
    for (std::string line; std::getline(lines, line);) {
      const size_t at = line.find(marker);
      // Lines without the marker come from elsewhere and would upset the exact comparison with the
      // page's queue.
      if (at == std::string::npos) continue;
      // Past the level's word.
      const size_t text = line.find(' ', at + marker.size());
      if (text != std::string::npos) messages.push_back(line.substr(text + 1));
    }
    return messages;
  }

  std::vector<std::string> contents_;
  fs::path engineLog_;
};

TEST_F(ManyObjectsPreparationTest, ErrorsAndQueuedEntriesKeepTheIndexOrder) {
  auto starter = MakeStarter(DescribedIndex());
  starter->Prepare();

  std::vector<std::string> expectedErrors;
  // The multiples of 13 from 0 to 299 are 24 folders, and their errors must come in rising order
  // whichever thread finished first.
  for (int i = 0; i < kObjects; i += 13) expectedErrors.push_back(ObjectFile(contents_[i]).string());
  std::vector<std::string> errors;
  for (const auto& error : FailedErrors(*browser_)) errors.push_back(ErrorFile(error));
  EXPECT_EQ(errors, expectedErrors);
  EXPECT_EQ(CountCallbacks(*browser_, "failed"), 1u);

  // A failed preparation keeps every entry; each object's as the download stage needs it, in
  // index order.
  const auto& queue = starter->GetDownloadQueue();
  // The jar and the library come first, so object i sits at index 2 + i and the queue has 302
  // entries. Good files are among them because a failed preparation does not prune the queue.
  ASSERT_EQ(queue.size(), 2 + static_cast<size_t>(kObjects));
  EXPECT_EQ(queue[0]->target, JarPath());
  EXPECT_EQ(queue[1]->target, LibraryPath());
  for (int i = 0; i < kObjects; ++i) {
    const Downloadable& entry = *queue[2 + i];
    const std::string path = ObjectPath(contents_[i]);
    EXPECT_EQ(entry.target, ObjectFile(contents_[i]));
    EXPECT_EQ(entry.url, server_->Url("/objects/" + path));
    EXPECT_EQ(entry.displayName, DisplayName(i));
    EXPECT_EQ(entry.expectedSize.load(), boost::optional<uint64_t>(contents_[i].size()));
    EXPECT_EQ(entry.expectedSha1, boost::optional<std::string>(Sha1Of(contents_[i])));
    EXPECT_FALSE(entry.verifyHash);
  }
}

TEST_F(ManyObjectsPreparationTest, EachFilesLinesFollowTheCountAndKeepTheirOrder) {
  // No folders: only the lines of files that can be checked.
  for (int i = 0; i < kObjects; i += 13) {
    // The folders become good files, leaving missing and wrong ones. Preparation can then end in
    // "ready" and prune the queue.
    fs::remove(ObjectFile(contents_[i]));
    WriteFile(ObjectFile(contents_[i]), contents_[i]);
  }
  auto starter = MakeStarter(DescribedIndex());
  starter->Prepare();
  ASSERT_EQ(CountCallbacks(*browser_, "ready"), 1u);

  std::vector<int> missing;
  std::vector<int> wrong;
  for (int i = 0; i < kObjects; ++i) {
    // Multiples of 13 were repaired above and belong to neither list. Of the rest, 25 have the
    // wrong size and 36 are missing, so 61 entries stay queued.
    if (i % 11 == 0 && i % 13 != 0) {
      wrong.push_back(i);
    } else if (i % 7 == 0 && i % 13 != 0) {
      missing.push_back(i);
    }
  }
  ASSERT_EQ(starter->GetDownloadQueue().size(), missing.size() + wrong.size());

  const std::vector<std::string> messages = EngineLogMessages();
  // Gives the index of a message for comparing order and checks that it was written exactly once.
  // A message not found yields the size of the list, and the test goes on.
  auto position = [&messages](const std::string& message) {
    auto found = std::find(messages.begin(), messages.end(), message);
    EXPECT_NE(found, messages.end()) << message;
    EXPECT_EQ(std::count(messages.begin(), messages.end(), message), 1) << message;
    return found - messages.begin();
  };
  const std::string total = std::to_string(2 + kObjects);
  const auto have = position("Have " + total + " total files to check or download");
  EXPECT_LT(position("Prepared asset index"), have);
  // The call is made for its checks alone: the line must exist once, but its place among the
  // others is left open.
  position("Waiting for " + total + " futures");
  for (int i = 0; i < kObjects; ++i) {
    const std::string name = DisplayName(i);
    const std::string file = ObjectFile(contents_[i]).string();
    const auto preparing = position("Preparing " + name);
    EXPECT_LT(have, preparing);
    // A missing file has a "Preparing" line and no local copy to report on, so the later lines are
    // not looked for.
    if (std::find(missing.begin(), missing.end(), i) != missing.end()) continue;
    const bool isWrong = std::find(wrong.begin(), wrong.end(), i) != wrong.end();
    const auto got = position("Got local file for " + name);
    const std::string size =
        std::to_string(contents_[i].size() + (isWrong ? std::string(" and more").size() : 0));
    const auto sized = position("Local file " + file + " has filesize of " + size + " bytes");
    EXPECT_LT(preparing, got);
    EXPECT_LT(got, sized);
    if (isWrong) EXPECT_LT(sized, position("Deleted Local file " + file));
  }

  // The page's queue holds the same lines, each file's in order.
  auto logWindow = CefRefPtr<RecordingBrowser>(new RecordingBrowser());
  // A separate browser receives the log, which keeps its messages apart from those in |browser_|.
  callbacks_->SetLogListener(logWindow);
  callbacks_->ProcessLogMessages();
  std::vector<std::string> queued;
  for (const RecordingBrowser::Message& message : logWindow->MessagesNamed("game_instance_log")) {
    // The first argument is not a log line, so the walk starts at 1. In each line's list, item 4
    // is the message text.
    for (size_t i = 1; i < message.arguments->GetSize(); ++i)
      queued.push_back(message.arguments->GetList(i)->GetString(4).ToString());
  }
  std::vector<std::string> written = messages;
  EXPECT_EQ(queued.size(), written.size());
  for (int i = 0; i < kObjects; ++i) {
    const std::string name = DisplayName(i);
    // Order is checked within one file's lines, since lines of different files may interleave
    // differently in the queue and in the log.
    auto preparing = std::find(queued.begin(), queued.end(), "Preparing " + name);
    auto got = std::find(queued.begin(), queued.end(), "Got local file for " + name);
    EXPECT_NE(preparing, queued.end()) << name;
    if (got != queued.end()) EXPECT_LT(preparing, got) << name;
  }
  // Sorting both sides removes that interleaving, so the comparison shows that the same lines
  // reached both places, repeats included.
  std::sort(queued.begin(), queued.end());
  std::sort(written.begin(), written.end());
  EXPECT_EQ(queued, written);
}

}  // namespace
}  // namespace instances_test
