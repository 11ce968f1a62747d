/*
 * Exercises the stages that ClientStarter runs before a process is made, chiefly the download
 * stage, against the loopback store. DownloadStageTest builds libraries whose size and digest
 * match chosen contents, Prepared turns them into a starter that has reported ready, and Start
 * then delivers its result through a future. The tests compare that result with the failure
 * callbacks, the timed progress reports, the requests the store counted and the bytes the starter
 * counts as done. They rely on downloads running one after another in list order.
 */
#include <chrono>
#include <string>
#include <vector>

#include <boost/filesystem.hpp>
#include <gtest/gtest.h>

#include "../fixtures/InstanceFixture.h"
#include "../fixtures/TimedBrowser.h"
#include "../fixtures/ZipWriter.h"
#include "shared/game/Downloadable.h"

namespace instances_test {
namespace {

const std::string kJar = "client jar";

// Five libraries from the store, the client jar and an empty asset index already on disk,
// and /bin/sh standing in for Java so that the launch makes a process without running it.
class DownloadStageTest : public InstanceTest {
 protected:
  void SetUp() override {
    InstanceTest::SetUp();
    // TimedBrowser wraps browser_, so the same callbacks can be counted through browser_ and read
    // with their times through timed_.
    timed_ = new TimedBrowser(browser_);
    callbacks_ = std::make_shared<GameCallbacks>(7, timed_, false, "1.0", CefValue::Create());
    WriteFile(workDir_ / "versions/1.0/1.0.jar", kJar);
    WriteFile(workDir_ / "assets/indexes/legacy.json", R"({"objects": {}})");
    // Each text is 10 bytes long, so Size({1, 2}) is 20 and all five make 50.
    for (int i = 1; i <= 5; ++i) contents_.push_back("library " + std::to_string(i) + "!");
  }

  std::string LibraryUrl(int i) const { return "/store/lib" + std::to_string(i) + ".jar"; }

  // Size and digest come from content, while url may point to any path at the store. The name
  // decides where the jar lands, for example libraries/g/lib3/1/lib3-1.jar.
  GameLibrary Library(int i, const std::string& url, const std::string& content) {
    boost::optional<LaunchError> error;
    return *GameLibrary::Create(
        Dict(R"({"name": "g:lib)" + std::to_string(i) + R"(:1", "downloads": {"artifact":
            {"size": )" + std::to_string(content.size()) + R"(, "sha1": ")" + Sha1Of(content) +
             R"(", "url": ")" + server_->Url(url) + R"("}}})"),
        error);
  }

  std::shared_ptr<ClientStarter> Prepared(std::vector<GameLibrary> libraries) {
    // Size and digest match the file that SetUp wrote, so the jar counts as present and its URL is
    // not needed.
    CefRefPtr<GameFile> jar = GameFile::Create(
        "1.0", Dict(R"({"size": )" + std::to_string(kJar.size()) + R"(, "sha1": ")" +
                    Sha1Of(kJar) + R"(", "url": "http://127.0.0.1:1/j.jar"})"));
    auto starter = std::make_shared<ClientStarter>(
        0, callbacks_, "1.0", jar, nullptr, std::move(libraries),
        AssetIndex::Create("legacy", nullptr), ClientStarter::Installs(), fs::path("/bin/sh"),
        std::vector<std::string>{"-c", "exit 0"}, std::vector<std::string>(),
        ClientStarter::Substitutions(), "Main", workDir_, workDir_ / "game");
    starter->Prepare();
    EXPECT_EQ(CountCallbacks(*browser_, "ready"), 1u);
    return starter;
  }

  std::vector<GameLibrary> FiveLibraries() {
    std::vector<GameLibrary> libraries;
    for (int i = 1; i <= 5; ++i) libraries.push_back(Library(i, LibraryUrl(i), contents_[i - 1]));
    return libraries;
  }

  uint64_t Size(std::initializer_list<int> which) const {
    uint64_t total = 0;
    for (int i : which) total += contents_[i - 1].size();
    return total;
  }

  CefRefPtr<TimedBrowser> timed_;
  std::vector<std::string> contents_;
};

TEST_F(DownloadStageTest, ThirdOfFiveFailingStopsTheLaunchAndARelaunchCountsOnce) {
  // Library 3 is left out of the store, so its download fails; 4 and 5 are served to show that
  // they are not asked for once 3 has failed.
  for (int i : {1, 2, 4, 5}) Serve("store/lib" + std::to_string(i) + ".jar", contents_[i - 1]);
  auto starter = Prepared(FiveLibraries());
  CefRefPtr<RecordingBrowser> listener = new RecordingBrowser();
  starter->SetLogListener(listener);

  GameStarter::LaunchResult result = starter->Start().get();
  EXPECT_FALSE(result.first);
  EXPECT_FALSE(result.second);
  EXPECT_EQ(CountCallbacks(*browser_, "failed"), 1u);
  EXPECT_EQ(FailedCodes(*browser_), std::vector<std::string>{"failed_to_download"});
  EXPECT_EQ(server_->CountRequests(LibraryUrl(4)), 0u);
  EXPECT_EQ(server_->CountRequests(LibraryUrl(5)), 0u);
  EXPECT_EQ(starter->GetDoneBytes(), Size({1, 2}));
  ASSERT_TRUE(listener->WaitUntil([](const std::vector<RecordingBrowser::Message>& messages) {
    return HasLine(messages, "Done!");
  }));
  auto logged = listener->Messages();
  EXPECT_TRUE(HasLine(logged, "All download jobs finished, canceling update timer"));
  EXPECT_TRUE(HasLine(logged, "And io service"));
  EXPECT_TRUE(HasLine(logged, "Downloads failed"));

  // The page may start the instance again once the store has the file.
  Serve("store/lib3.jar", contents_[2]);
  result = starter->Start().get();
  EXPECT_TRUE(result.first);
  EXPECT_TRUE(result.second);
  EXPECT_EQ(CountCallbacks(*browser_, "failed"), 1u);
  // The second launch ends at 50 bytes, not 70: the 20 counted before the failure are not added
  // again.
  EXPECT_EQ(starter->GetDoneBytes(), Size({1, 2, 3, 4, 5}));
  for (const auto& report : timed_->ProgressWithStatus("downloading")) {
    EXPECT_LE(report.currentBytes, report.totalBytes);
  }
  EXPECT_EQ(ReadFile(workDir_ / "libraries/g/lib3/1/lib3-1.jar"), contents_[2]);
}

TEST_F(DownloadStageTest, ReportsStartAtOnceAndFollowEvery200Milliseconds) {
  // The slow body keeps the first launch busy long enough for a second Start and several reports.
  std::string slow = SlowChunkedBody(8);
  std::vector<GameLibrary> libraries = {Library(1, "/_test/slow-chunked/8/150", slow)};
  Serve("store/lib2.jar", contents_[1]);
  libraries.push_back(Library(2, LibraryUrl(2), contents_[1]));
  auto starter = Prepared(libraries);

  boost::future<GameStarter::LaunchResult> first = starter->Start();
  // A second start while the first runs must not run the stages twice at once.
  GameStarter::LaunchResult second = starter->Start().get();
  EXPECT_FALSE(second.first);
  GameStarter::LaunchResult result = first.get();
  EXPECT_TRUE(result.first);

  auto reports = timed_->ProgressWithStatus("downloading");
  ASSERT_GE(reports.size(), 3u);
  EXPECT_EQ(reports[0].currentBytes, 0);
  EXPECT_EQ(reports[0].currentFilename, "lib1-1.jar");
  EXPECT_EQ(static_cast<uint64_t>(reports[0].totalBytes), slow.size() + contents_[1].size());
  for (size_t i = 1; i < reports.size(); ++i) {
    // Reports are due every 200 ms; the bound of 150 leaves room for scheduling delays.
    EXPECT_GE(reports[i].at - reports[i - 1].at, std::chrono::milliseconds(150));
  }
  // One request shows that the refused second Start did not download the library again.
  EXPECT_EQ(server_->CountRequests(LibraryUrl(2)), 1u);
}

TEST_F(DownloadStageTest, VanishedGameFolderFailsOnceAndLeavesNoNatives) {
  fs::path temp = root_ / "tmp";
  fs::create_directories(temp);
  const char* saved = getenv("TMPDIR");
  // Copied at once, because the string that getenv returns may change or vanish when setenv runs.
  std::string keep = saved ? saved : "";
  // With a temporary folder of its own, the test can tell by is_empty whether unpacked natives
  // were left behind.
  setenv("TMPDIR", temp.c_str(), 1);
  std::string natives = ZipWriter::Archive({{"lib.so", "code"}});
  WriteFile(workDir_ / "libraries/g/nat/1/nat-1-natives.jar", natives);
  boost::optional<LaunchError> error;
  GameLibrary native = *GameLibrary::Create(
      Dict(R"({"name": "g:nat:1", "classifier": "natives", "downloads": {"classifiers":
          {"natives": {"size": )" + std::to_string(natives.size()) + R"(, "sha1": ")" +
           Sha1Of(natives) + R"(", "url": "http://127.0.0.1:1/n.jar"}}}})"),
      error);
  auto starter = Prepared({native});
  // Prepare has already succeeded, so the loss of the folder is met during Start.
  fs::remove_all(workDir_ / "game");

  GameStarter::LaunchResult result = starter->Start().get();
  // Restored before the checks, and unset if it had not been set, since an empty TMPDIR is not the
  // same as none.
  if (saved) setenv("TMPDIR", keep.c_str(), 1); else unsetenv("TMPDIR");
  EXPECT_FALSE(result.first);
  EXPECT_EQ(FailedCodes(*browser_), std::vector<std::string>{"internal_error"});
  EXPECT_EQ(CountCallbacks(*browser_, "failed"), 1u);
  EXPECT_TRUE(fs::is_empty(temp));
  EXPECT_TRUE(starter->GetNativesDir().empty());
}

TEST_F(DownloadStageTest, NothingToDownloadSendsNoProgress) {
  auto starter = Prepared({});
  // Jar and index are on disk and there are no libraries, so the stage succeeds without even the
  // first report of 0 bytes.
  EXPECT_TRUE(starter->DownloadFiles());
  EXPECT_EQ(CountCallbacks(*browser_, "progress"), 0u);
}

}  // namespace
}  // namespace instances_test
