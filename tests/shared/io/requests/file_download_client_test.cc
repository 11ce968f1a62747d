/*
 * Takes FileDownloadClient from the request to the finished file: the body goes to a temporary
 * file under TMPDIR, may be validated, and is then moved or copied to the target. Download runs
 * this through the engine against a local server, StartHeldDownload does so with the data callback
 * held back, and CompleteWith hands the client a fake finished request. The callbacks run on
 * engine threads and record into shared objects, which the tests read once those threads are done
 * with them. TMPDIR and the network settings belong to the whole process, so the fixture puts them
 * back after each test.
 */
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <fstream>
#include <future>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include <boost/filesystem.hpp>
#include <gtest/gtest.h>

#include "shared/game/LaunchErrors.h"
#include "shared/io/FileDownloadClient.h"
#include "include/test/cef_test_support.h"
#include "support/http/FakeURLRequest.h"
#include "support/http/TestHttpServer.h"

namespace {

namespace fs = boost::filesystem;

// Counters instead of flags, so that a callback running twice, or both endings being reported, is
// noticed.
struct Outcome {
  int completions = 0;
  int errors = 0;
  int progressCalls = 0;
  std::string dataSeen;
  boost::optional<LaunchError> error;
};

// A file that cannot be opened reads as an empty string, so an empty result alone does not prove
// that the file exists.
std::string ReadFile(const fs::path& path) {
  std::ifstream in(path.string(), std::ios::binary);
  std::stringstream contents;
  contents << in.rdbuf();
  return contents.str();
}

// A download whose blocks cannot get past the data callback, and so to the disk, until the
// gate opens: as when the disk cannot keep up. The first block is seen on the IO thread and
// passes.
struct HeldDownload {
  static constexpr int64_t kReceivedEnough = 3 * 1024 * 1024;

  void Open() {
    {
      // The flag changes under the lock, so a thread that has just found the gate shut cannot miss
      // the notification. Once open, the gate stays open.
      std::lock_guard<std::mutex> guard(lock);
      open = true;
    }
    opened.notify_all();
  }
  void WaitUnlessOnIo() {
    // Blocking the IO thread would stop the request itself, and no further data could pile up
    // behind the gate.
    if (CefCurrentlyOn(TID_IO))
      return;
    std::unique_lock<std::mutex> guard(lock);
    // The condition is checked before and after waiting, so a gate that is already open lets the
    // block through and a spurious wake-up does not.
    opened.wait(guard, [this] { return open; });
  }

  // Guards open alone; dataSeen relies on the calls coming one after another.
  std::mutex lock;
  std::condition_variable opened;
  bool open = false;
  // One call at a time, in order.
  std::string dataSeen;
  // Atomic because the data callback adds to it off the IO thread while the progress callback
  // reads it on that thread.
  std::atomic<int64_t> seen{0};
  // IO thread.
  int64_t mostWaiting = 0;
  Outcome outcome;
  std::promise<void> receivedEnough;
  // Progress goes on after the mark is reached, and setting a promise a second time would throw.
  bool receivedEnoughSet = false;
  std::promise<void> done;
};

class FileDownloadClientTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = fs::temp_directory_path() / fs::unique_path("download-%%%%-%%%%");
    served_ = root_ / "served";
    temp_ = root_ / "tmp";
    fs::create_directories(served_);
    fs::create_directories(temp_);
    const char* old = std::getenv("TMPDIR");
    // Copied at once, because changing the variable below may invalidate the pointer from getenv.
    // An unset variable is kept as an empty string, and TearDown then unsets it again.
    oldTmpdir_ = old ? old : "";
    UseTemporaryDirectory(temp_);
    server_ = std::make_unique<test::TestHttpServer>(served_);
    server_->Start();
    CefSettings settings;
    // A short limit, so the case whose server stops sending ends in a timeout after about half a
    // second.
    settings.stall_timeout_ms = 500;
    cefengine::ApplyNetworkSettings(settings);
  }
  void TearDown() override {
    server_->Stop();
    cefengine::ApplyNetworkSettings(CefSettings());
    if (oldTmpdir_.empty())
      unsetenv("TMPDIR");
    else
      setenv("TMPDIR", oldTmpdir_.c_str(), 1);
    // Must come before root_ is removed: a tmpfs may be mounted below it, and a mount point cannot
    // be deleted while in use.
    RemoveOtherVolumes();
    fs::remove_all(root_);
  }

  static void UseTemporaryDirectory(const fs::path& directory) {
    setenv("TMPDIR", directory.c_str(), 1);
  }

  void Serve(const std::string& name, const std::string& contents) {
    std::ofstream(fs::path(served_ / name).string(), std::ios::binary) << contents;
  }

  // The callbacks share ownership of the outcome and the promise, so these stay valid for as long
  // as the client may still call back. An empty validate means that no validation takes place.
  CefRefPtr<FileDownloadClient> MakeClient(std::shared_ptr<Outcome> outcome,
                                           std::shared_ptr<std::promise<void>> done,
                                           const fs::path& target,
                                           FileDownloadClient::ValidateCallback validate = {},
                                           std::string displayName = "the file") {
    return new FileDownloadClient(
        [outcome, done](CefRefPtr<FileDownloadClient>) {
          // The promise is set by whichever ending comes first. A later one is still counted but
          // must not set the promise again, which would throw.
          if (++outcome->completions == 1 && outcome->errors == 0)
            done->set_value();
        },
        [outcome](CefRefPtr<FileDownloadClient>, int64_t, int64_t) { ++outcome->progressCalls; },
        [outcome, done](CefRefPtr<FileDownloadClient>, LaunchError error) {
          outcome->error = error;
          if (++outcome->errors == 1 && outcome->completions == 0)
            done->set_value();
        },
        [outcome](const void* data, size_t length) {
          outcome->dataSeen.append(static_cast<const char*>(data), length);
        },
        validate, displayName, target, 0);
  }

  // Downloads `url` to `target` through the engine, as the launcher does.
  Outcome Download(const std::string& url,
                   const fs::path& target,
                   FileDownloadClient::ValidateCallback validate = {}) {
    // On the heap because the wait below can time out; the client may then still call back after
    // this method has returned.
    auto outcome = std::make_shared<Outcome>();
    auto done = std::make_shared<std::promise<void>>();
    // The request is created on the IO thread, and RunAndWait returns once that is done, so the
    // references captured by the lambda stay valid.
    EXPECT_TRUE(threads_.RunAndWait(TID_IO, [&] {
      CefRefPtr<CefRequest> request = CefRequest::Create();
      request->SetURL(url);
      request->SetMethod("GET");
      CefURLRequest::Create(request, MakeClient(outcome, done, target, validate).get(), nullptr);
    }));
    EXPECT_EQ(std::future_status::ready,
              done->get_future().wait_for(std::chrono::seconds(30)))
        << url;
    // The completion that a cancellation brings must not change the outcome.
    threads_.Flush(TID_IO);
    // A second round also covers tasks that were posted during the first.
    threads_.Flush(TID_IO);
    return *outcome;
  }

  // Starts downloading `size` bytes to `target` behind the closed gate, and waits until far
  // more than a block has arrived.
  std::shared_ptr<HeldDownload> StartHeldDownload(size_t size, const fs::path& target) {
    auto held = std::make_shared<HeldDownload>();
    CefRefPtr<FileDownloadClient> client = new FileDownloadClient(
        [held](CefRefPtr<FileDownloadClient>) {
          if (++held->outcome.completions == 1) held->done.set_value();
        },
        [held](CefRefPtr<FileDownloadClient>, int64_t current, int64_t) {
          // current counts the bytes received so far, so what is left after taking off seen is
          // still waiting for the data callback.
          held->mostWaiting = std::max(held->mostWaiting, current - held->seen.load());
          // A body smaller than kReceivedEnough would never reach this mark, and the wait at the
          // end would run into its time limit.
          if (current >= HeldDownload::kReceivedEnough && !held->receivedEnoughSet) {
            held->receivedEnoughSet = true;
            held->receivedEnough.set_value();
          }
        },
        [held](CefRefPtr<FileDownloadClient>, LaunchError error) {
          held->outcome.error = error;
          if (++held->outcome.errors == 1) held->done.set_value();
        },
        [held](const void* data, size_t length) {
          // The wait comes before the counting, so bytes stuck at the gate are not yet part of
          // seen.
          held->WaitUnlessOnIo();
          held->dataSeen.append(static_cast<const char*>(data), length);
          held->seen += static_cast<int64_t>(length);
        },
        {}, "the file", target, 0);
    EXPECT_TRUE(threads_.RunAndWait(TID_IO, [&] {
      CefRefPtr<CefRequest> request = CefRequest::Create();
      request->SetURL(server_->Url("/_test/bytes/" + std::to_string(size)));
      request->SetMethod("GET");
      CefURLRequest::Create(request, client.get(), nullptr);
    }));
    EXPECT_EQ(std::future_status::ready,
              held->receivedEnough.get_future().wait_for(std::chrono::seconds(30)));
    return held;
  }

  // Completes a client with an engine outcome no loopback server produces.
  Outcome CompleteWith(CefRefPtr<test::FakeURLRequest> request, const fs::path& target) {
    auto outcome = std::make_shared<Outcome>();
    auto done = std::make_shared<std::promise<void>>();
    EXPECT_TRUE(threads_.RunAndWait(TID_IO, [&] {
      // The client gets its completion without any data before it, so no temporary file has been
      // started.
      MakeClient(outcome, done, target, {}, "")->OnRequestComplete(request.get());
    }));
    // Returned without waiting on the promise, so this suits endings that the client reports
    // directly from OnRequestComplete.
    return *outcome;
  }

  bool TemporaryDirectoryIsEmpty() const { return fs::is_empty(temp_); }

  // A folder on another volume than |root_|: /dev/shm when it is one, else a tmpfs mounted
  // here when running as root (as CI does); empty when neither is to be had.
  fs::path OtherVolume() {
    // Different device numbers mean that a rename between the two places fails, which forces the
    // client to copy.
    struct stat here, shm;
    if (stat(root_.c_str(), &here) == 0 && stat("/dev/shm", &shm) == 0 &&
        here.st_dev != shm.st_dev) {
      fs::path folder = fs::path("/dev/shm") / fs::unique_path("download-tmp-%%%%-%%%%");
      fs::create_directories(folder);
      // Remembered because this folder lies outside root_ and would survive the removal of root_.
      otherVolumes_.push_back(folder);
      return folder;
    }
    fs::path mountPoint = root_ / "volume";
    fs::create_directories(mountPoint);
    if (geteuid() == 0 && mount("tmpfs", mountPoint.c_str(), "tmpfs", 0, "size=16m") == 0) {
      mounted_ = mountPoint;
      return mountPoint;
    }
    return fs::path();
  }

  // Both records are cleared afterwards, so a further call, or a test that never asked for a
  // volume, finds nothing to do.
  void RemoveOtherVolumes() {
    for (const fs::path& folder : otherVolumes_) fs::remove_all(folder);
    otherVolumes_.clear();
    if (!mounted_.empty()) umount(mounted_.c_str());
    mounted_.clear();
  }

  std::vector<fs::path> otherVolumes_;
  fs::path mounted_;

  cefengine::ScopedTestEngineThreads threads_;
  fs::path root_;
  fs::path served_;
  fs::path temp_;
  std::string oldTmpdir_;
  std::unique_ptr<test::TestHttpServer> server_;
};

TEST_F(FileDownloadClientTest, MovesASuccessfulDownloadIntoPlaceCreatingFolders) {
  Serve("file.bin", "the contents");
  const fs::path target = root_ / "out" / "deep" / "file.bin";
  Outcome outcome = Download(server_->Url("/file.bin"), target);
  EXPECT_EQ(1, outcome.completions);
  EXPECT_EQ(0, outcome.errors);
  EXPECT_GT(outcome.progressCalls, 0);
  // The data callback has to see the same bytes that reach the disk, so the two are checked
  // separately.
  EXPECT_EQ("the contents", outcome.dataSeen);
  EXPECT_EQ("the contents", ReadFile(target));
  EXPECT_TRUE(TemporaryDirectoryIsEmpty());
}

TEST_F(FileDownloadClientTest, EmptyBodyGivesEmptyFile) {
  Serve("empty", "");
  const fs::path target = root_ / "out" / "empty";
  Outcome outcome = Download(server_->Url("/empty"), target);
  EXPECT_EQ(1, outcome.completions);
  // Stops the test when the file is missing, since file_size below would throw.
  ASSERT_TRUE(fs::is_regular_file(target));
  EXPECT_EQ(0u, fs::file_size(target));
  EXPECT_TRUE(TemporaryDirectoryIsEmpty());
}

// A refused status, a body cut short, a reset connection and a stall share one error code; the
// details tell them apart.
TEST_F(FileDownloadClientTest, FailuresOfTheRequestAreReportedOnceWithTheirDetails) {
  struct Case {
    std::string path;
    std::string details;
  } cases[] = {
      {"/_test/status/404/Gone%20Fishing", "HTTP 404: Gone Fishing"},
      {"/missing", "HTTP 404: Not Found"},
      {"/_test/short/3000", "Request error -100: ERR_CONNECTION_CLOSED"},
      {"/_test/reset/300000", "Request error -101: ERR_CONNECTION_RESET"},
      {"/_test/stall/10", "Request error -7: ERR_TIMED_OUT"},
  };
  for (const auto& c : cases) {
    const fs::path target = root_ / "out" / "file";
    Outcome outcome = Download(server_->Url(c.path), target);
    EXPECT_EQ(0, outcome.completions) << c.path;
    ASSERT_EQ(1, outcome.errors) << c.path;
    EXPECT_EQ(LaunchErrors::FAILED_TO_DOWNLOAD, outcome.error->code) << c.path;
    EXPECT_EQ(c.details, outcome.error->details.value_or("")) << c.path;
    EXPECT_EQ(server_->Url(c.path), outcome.error->url.value_or("")) << c.path;
    EXPECT_EQ("the file", outcome.error->displayName.value_or("")) << c.path;
    // A body arrived, so the error names the temporary file, which is gone.
    ASSERT_TRUE(outcome.error->file) << c.path;
    EXPECT_EQ(temp_, outcome.error->file->parent_path()) << c.path;
    // The cases share one target, so a file left behind by one of them would also show up in the
    // next.
    EXPECT_FALSE(fs::exists(target)) << c.path;
    EXPECT_TRUE(TemporaryDirectoryIsEmpty()) << c.path;
  }
}

TEST_F(FileDownloadClientTest, EngineOutcomesWithoutAResponse) {
  const fs::path target = root_ / "out" / "file";
  const std::string url = "http://unknown.host.test/file";

  Outcome unresolved = CompleteWith(new test::FakeURLRequest(url, UR_FAILED, ERR_NAME_NOT_RESOLVED),
                                    target);
  ASSERT_EQ(1, unresolved.errors);
  EXPECT_EQ("Request error -105: ERR_NAME_NOT_RESOLVED", unresolved.error->details.value_or(""));
  EXPECT_EQ(url, unresolved.error->url.value_or(""));
  // No body arrived: the error names the target, and an empty display name.
  EXPECT_EQ(target, unresolved.error->file.value_or(""));
  EXPECT_EQ("", unresolved.error->displayName.value_or("unset"));

  // Without an error code to name, the details give the bare request status, which is 0 here.
  Outcome unknown = CompleteWith(new test::FakeURLRequest(url, UR_UNKNOWN), target);
  ASSERT_EQ(1, unknown.errors);
  EXPECT_EQ("Request status is 0", unknown.error->details.value_or(""));

  // A cancelled request ends in the completion callback although no file is placed, so a
  // completion alone does not prove that the target exists.
  Outcome cancelled = CompleteWith(new test::FakeURLRequest(url, UR_CANCELED, ERR_ABORTED), target);
  EXPECT_EQ(1, cancelled.completions);
  EXPECT_EQ(0, cancelled.errors);
  EXPECT_FALSE(fs::exists(target));
}

// Numbers without a known name, whether a gap in the list such as -208 or a positive value such as
// 7, give UNKNOWN/ and the number, without the usual beginning.
TEST_F(FileDownloadClientTest, ErrorCodeTexts) {
  EXPECT_EQ("Request error -105: ERR_NAME_NOT_RESOLVED",
            FileDownloadClient::ErrorCodeToString(ERR_NAME_NOT_RESOLVED));
  EXPECT_EQ("Request error 0: ERR_NONE", FileDownloadClient::ErrorCodeToString(0));
  EXPECT_EQ("Request error -213: ERR_CERT_END", FileDownloadClient::ErrorCodeToString(-213));
  EXPECT_EQ("UNKNOWN/-1", FileDownloadClient::ErrorCodeToString(-1));
  EXPECT_EQ("UNKNOWN/-208", FileDownloadClient::ErrorCodeToString(-208));
  EXPECT_EQ("UNKNOWN/7", FileDownloadClient::ErrorCodeToString(7));
}

TEST_F(FileDownloadClientTest, FailedValidationLeavesTheTargetUntouched) {
  Serve("file.bin", "new contents");
  const fs::path target = root_ / "file.bin";
  std::ofstream(target.string()) << "old contents";
  // The validator sets a URL and a name of its own to show that the client overwrites both, and
  // adds the temporary file's path, while the validator's error code is kept.
  Outcome outcome = Download(server_->Url("/file.bin"), target, [](CefRefPtr<FileDownloadClient>) {
    return boost::make_optional(LaunchError(LaunchErrors::DOWNLOAD_HASH_MISMATCH)
                                    .WithURL("replaced")
                                    .WithDisplayName("replaced"));
  });
  ASSERT_EQ(1, outcome.errors);
  EXPECT_EQ(0, outcome.completions);
  EXPECT_EQ(LaunchErrors::DOWNLOAD_HASH_MISMATCH, outcome.error->code);
  EXPECT_EQ(server_->Url("/file.bin"), outcome.error->url.value_or(""));
  EXPECT_EQ("the file", outcome.error->displayName.value_or(""));
  EXPECT_EQ(temp_, outcome.error->file.value_or("").parent_path());
  EXPECT_EQ("old contents", ReadFile(target));
  EXPECT_TRUE(TemporaryDirectoryIsEmpty());
}

TEST_F(FileDownloadClientTest, PlacingFailuresNameTheirCause) {
  Serve("file.bin", "contents");
  // A regular file in the place of a parent folder makes creating that folder fail even for root.
  const fs::path blocker = root_ / "blocker";
  std::ofstream(blocker.string()) << "a file where a folder should be";
  Outcome noFolder = Download(server_->Url("/file.bin"), blocker / "file.bin");
  ASSERT_EQ(1, noFolder.errors);
  EXPECT_EQ(LaunchErrors::CANT_CREATE_DIRECTORY, noFolder.error->code);
  EXPECT_TRUE(noFolder.error->HasSystemError());

  const fs::path occupied = root_ / "occupied";
  // The content matters: the target is a folder that is not empty, which a file cannot replace.
  fs::create_directories(occupied / "inside");
  Outcome noMove = Download(server_->Url("/file.bin"), occupied);
  ASSERT_EQ(1, noMove.errors);
  EXPECT_EQ(LaunchErrors::FAILED_TO_MOVE_DOWNLOAD, noMove.error->code);
  EXPECT_EQ("Attempting to move successful download to " + occupied.string(),
            noMove.error->details.value_or(""));
  EXPECT_TRUE(noMove.error->HasSystemError());
  EXPECT_TRUE(TemporaryDirectoryIsEmpty());
}

TEST_F(FileDownloadClientTest, TemporaryFileProblemsFailToStart) {
  Serve("file.bin", "contents");
  const fs::path target = root_ / "file.bin";

  // The two cases fail at different steps: this TMPDIR is not a directory at all, while the one
  // below exists but takes no new files.
  UseTemporaryDirectory(root_ / "no-such-folder");
  Outcome noDirectory = Download(server_->Url("/file.bin"), target);
  ASSERT_EQ(1, noDirectory.errors);
  EXPECT_EQ(0, noDirectory.completions);
  EXPECT_EQ(LaunchErrors::FAILED_TO_START_DOWNLOAD, noDirectory.error->code);
  EXPECT_EQ("Couldn't get a temporary directory", noDirectory.error->details.value_or(""));

  // Not even root may create files here.
  UseTemporaryDirectory("/proc/self");
  Outcome cannotOpen = Download(server_->Url("/file.bin"), target);
  ASSERT_EQ(1, cannotOpen.errors);
  EXPECT_EQ(0, cannotOpen.completions);
  EXPECT_EQ(LaunchErrors::FAILED_TO_START_DOWNLOAD, cannotOpen.error->code);
  EXPECT_EQ("Couldn't open temporary file for download", cannotOpen.error->details.value_or(""));
  EXPECT_TRUE(cannotOpen.error->HasSystemError());
  EXPECT_FALSE(fs::exists(target));
}

TEST_F(FileDownloadClientTest, TemporaryFileIsPrivateAndNeverFollowsALink) {
  // Whatever name the client picks, it creates the file itself.
  Serve("file.bin", "contents");
  const fs::path target = root_ / "file.bin";
  Outcome outcome = Download(server_->Url("/file.bin"), target);
  ASSERT_EQ(1, outcome.completions);
  // The move keeps the temporary file's mode, so read and write for the owner alone on the target
  // shows how the temporary file was created.
  EXPECT_EQ(fs::owner_read | fs::owner_write, fs::status(target).permissions());

  boost::system::error_code error;
  const fs::path victim = root_ / "victim";
  std::ofstream(victim.string()) << "precious";
  const fs::path link = temp_ / "link";
  fs::create_symlink(victim, link);
  // Creation has to be exclusive: a name already taken by a link gives EEXIST, where an ordinary
  // open for writing would follow the link and truncate the victim.
  EXPECT_FALSE(ExclusiveFileWriteHandler::Create(link, error));
  EXPECT_EQ(EEXIST, error.value());
  EXPECT_EQ("precious", ReadFile(victim));
}

TEST_F(FileDownloadClientTest, ALargeBodyIsWrittenWholeAndSeenOnceInOrder) {
  // The extra 13 bytes keep the size off any round block size, so a shorter last block has to be
  // written too.
  const size_t size = 5 * 1024 * 1024 + 13;
  const fs::path target = root_ / "large.bin";
  Outcome outcome = Download(server_->Url("/_test/bytes/" + std::to_string(size)), target);
  ASSERT_EQ(1, outcome.completions) << (outcome.error ? outcome.error->ToString() : "");
  const std::string body = test::TestHttpServer::PatternBytes(0, size);
  // Compared inside EXPECT_TRUE, so a mismatch does not print megabytes of data.
  EXPECT_TRUE(body == outcome.dataSeen);
  EXPECT_TRUE(body == ReadFile(target));
  EXPECT_TRUE(TemporaryDirectoryIsEmpty());
}

// What waits for the disk is bounded by pausing the request, never by holding up the IO
// thread: it goes on with other tasks meanwhile.
constexpr int64_t kMostEverWaiting = 6 * 1024 * 1024;

TEST_F(FileDownloadClientTest, WhileTheDiskLagsTheRequestPausesAndTheIoThreadGoesOn) {
  // More than five times the permitted backlog of 6 MiB, so a request that was not paused while
  // the gate is shut could go well past the bound.
  const size_t size = 32 * 1024 * 1024 + 5;
  const fs::path target = root_ / "large.bin";
  std::shared_ptr<HeldDownload> held = StartHeldDownload(size, target);
  // The gate is still shut here, so a flush that succeeds shows that the IO thread is not waiting
  // behind it.
  EXPECT_TRUE(threads_.Flush(TID_IO));
  held->Open();
  ASSERT_EQ(std::future_status::ready,
            held->done.get_future().wait_for(std::chrono::seconds(30)));
  // An empty task, run after whatever the IO thread was doing when the promise was set, so the
  // fields it writes can be read below.
  ASSERT_TRUE(threads_.RunAndWait(TID_IO, [] {}));

  ASSERT_EQ(1, held->outcome.completions)
      << (held->outcome.error ? held->outcome.error->ToString() : "");
  EXPECT_EQ(0, held->outcome.errors);
  const std::string body = test::TestHttpServer::PatternBytes(0, size);
  EXPECT_TRUE(body == held->dataSeen);
  EXPECT_TRUE(body == ReadFile(target));
  EXPECT_LT(held->mostWaiting, kMostEverWaiting);
  EXPECT_TRUE(TemporaryDirectoryIsEmpty());
}

TEST_F(FileDownloadClientTest, ADownloadDroppedWhileTheDiskLagsEndsWithoutAHang) {
  const fs::path target = root_ / "large.bin";
  std::shared_ptr<HeldDownload> held = StartHeldDownload(32 * 1024 * 1024, target);
  EXPECT_TRUE(threads_.Flush(TID_IO));
  // The IO thread ends with the request paused: its transfer is dropped, and so is the client
  // with its writer.
  cefengine::StopEngineThreads();
  // Opened after the engine has stopped, which shows that stopping does not depend on the held
  // block getting through. A writer still waiting can then finish.
  held->Open();

  // A download dropped in this way ends silently: neither the completion nor the error callback
  // runs.
  EXPECT_EQ(0, held->outcome.completions);
  EXPECT_EQ(0, held->outcome.errors);
  EXPECT_LT(held->mostWaiting, kMostEverWaiting);
  EXPECT_FALSE(fs::exists(target));
  // The partial file stays for the next launcher to clear, as after a crash.
  EXPECT_EQ(1, std::distance(fs::directory_iterator(temp_), fs::directory_iterator()));
}

TEST_F(FileDownloadClientTest, AChunkThatCannotBeWrittenFailsTheDownload) {
  // The file size limit makes writes beyond it fail, as a full disk would: in the first
  // block, or in a later one while the body still arrives.
  struct Case {
    rlim_t limit;
    size_t body;
  } cases[] = {{64 * 1024, 1024 * 1024}, {1024 * 1024 + 5, 8 * 1024 * 1024}};
  // The default action of this signal ends the process. Once it is ignored, a write beyond the
  // limit fails with EFBIG instead, which the client can report.
  signal(SIGXFSZ, SIG_IGN);
  // The first limit, 65536 bytes, is far below its body of 1048576. The second, 1048581, lies 5
  // bytes past a round size, so a write can be cut short there before the next one fails.
  for (const Case& c : cases) {
    rlimit old;
    getrlimit(RLIMIT_FSIZE, &old);
    rlimit small = old;
    // Lowers the soft limit and leaves the hard one, so the old value can be restored without
    // privileges.
    small.rlim_cur = c.limit;
    setrlimit(RLIMIT_FSIZE, &small);
    const fs::path target = root_ / "big.bin";
    Outcome outcome = Download(server_->Url("/_test/bytes/" + std::to_string(c.body)), target);
    // Restored before the checks, because a failing ASSERT leaves the test at once and the limit
    // applies to the whole process.
    setrlimit(RLIMIT_FSIZE, &old);

    ASSERT_EQ(1, outcome.errors) << c.body;
    EXPECT_EQ(0, outcome.completions) << c.body;
    EXPECT_EQ(LaunchErrors::FAILED_TO_DOWNLOAD, outcome.error->code) << c.body;
    EXPECT_EQ("Couldn't write temporary file for download", outcome.error->details.value_or(""))
        << c.body;
    EXPECT_EQ(EFBIG, outcome.error->systemError.value()) << c.body;
    EXPECT_EQ(temp_, outcome.error->file.value_or("").parent_path()) << c.body;
    EXPECT_FALSE(fs::exists(target)) << c.body;
    EXPECT_TRUE(TemporaryDirectoryIsEmpty()) << c.body;
  }
}

TEST_F(FileDownloadClientTest, AcrossVolumesTheFileIsCopiedButNeverOverwrites) {
  boost::system::error_code error;
  const fs::path shm = "/dev/shm";
  if (!fs::is_directory(shm, error))
    GTEST_SKIP() << "no /dev/shm";
  const fs::path otherVolume = shm / fs::unique_path("download-tmp-%%%%-%%%%");
  fs::create_directories(otherVolume);
  // The client looks for its temporary folder when a download runs, so changing TMPDIR in the
  // middle of a test takes effect for the next one.
  UseTemporaryDirectory(otherVolume);
  Serve("file.bin", "copied contents");

  const fs::path target = root_ / "file.bin";
  Outcome copied = Download(server_->Url("/file.bin"), target);
  EXPECT_EQ(1, copied.completions) << (copied.error ? copied.error->ToString() : "");
  EXPECT_EQ("copied contents", ReadFile(target));
  EXPECT_TRUE(fs::is_empty(otherVolume));

  // The target now exists. A copy between volumes must refuse it and keep the old contents, and
  // the temporary file has to go all the same.
  Outcome refused = Download(server_->Url("/file.bin"), target);
  ASSERT_EQ(1, refused.errors);
  EXPECT_EQ(LaunchErrors::FAILED_TO_MOVE_DOWNLOAD, refused.error->code);
  EXPECT_EQ("copied contents", ReadFile(target));
  EXPECT_TRUE(fs::is_empty(otherVolume));
  // Removed here because the folder lies outside root_, which is what TearDown deletes.
  fs::remove_all(otherVolume);

  // On the same volume an existing target is replaced.
  UseTemporaryDirectory(temp_);
  Serve("file.bin", "replacement");
  Outcome replaced = Download(server_->Url("/file.bin"), target);
  EXPECT_EQ(1, replaced.completions);
  EXPECT_EQ("replacement", ReadFile(target));
}

}  // namespace

namespace {

// The id of a process that has ended.
pid_t EndedProcess() {
  const pid_t child = fork();
  // _exit ends the child without running the exit handlers or flushing the streams it inherited
  // from the parent.
  if (child == 0) _exit(0);
  // Waiting reaps the child; until then its id would still belong to a process entry.
  waitpid(child, nullptr, 0);
  return child;
}

std::vector<std::string> Names(const fs::path& folder) {
  std::vector<std::string> names;
  for (fs::directory_iterator it(folder), end; it != end; ++it)
    names.push_back(it->path().filename().string());
  // Directories list their entries in no particular order, so the names are sorted for comparison.
  std::sort(names.begin(), names.end());
  return names;
}

// The death test's child runs this test again from the start in a process of its own; it
// learns the parent's target from here, and its temporary folder lies below the parent's.
constexpr char kKilledCopyTarget[] = "TESSARION_TEST_KILLED_COPY_TARGET";

std::vector<std::string> PartialCopiesOf(const fs::path& target) {
  std::vector<std::string> copies;
  for (const std::string& name : Names(target.parent_path())) {
    // rfind with position 0 tests for a prefix. For the target file.bin the names looked for begin
    // with ".file.bin.tessarion-".
    if (name.rfind("." + target.filename().string() + ".tessarion-", 0) == 0)
      copies.push_back(name);
  }
  return copies;
}

TEST_F(FileDownloadClientTest, AKilledCopyAcrossVolumesNeverLeavesAPartialTarget) {
  // The engine threads are already running, and a bare fork would carry just the calling thread
  // into the child. This style starts the program afresh instead.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const char* parentTarget = std::getenv(kKilledCopyTarget);
  // In the child, root_ lies below the parent's TMPDIR and so on the other volume. The inherited
  // target still points to the parent's volume, so the child's download has to cross over.
  const fs::path target = parentTarget ? fs::path(parentTarget) : root_ / "file.bin";
  if (!parentTarget) {
    const fs::path otherVolume = OtherVolume();
    if (otherVolume.empty())
      GTEST_SKIP() << "no second volume";
    UseTemporaryDirectory(otherVolume);
    // Set before the death test starts, because the child receives the environment as it is at
    // that moment.
    setenv(kKilledCopyTarget, target.c_str(), 1);
  }
  Serve("file.bin", std::string(1024 * 1024, 'x'));

  // Once the body is in, writing more than 64 KiB kills the process: the copy to the target's
  // volume dies midway, as when the launcher is killed there.
  FileDownloadClient::ValidateCallback killDuringCopy =
      [](CefRefPtr<FileDownloadClient>) -> boost::optional<LaunchError> {
    // An ignored signal stays ignored in a newly started program, and the write failure test
    // ignores this one. With the default action back, crossing the limit kills the process.
    signal(SIGXFSZ, SIG_DFL);
    // The whole body of 1 MiB is already in the temporary file at this point, so the limit of 64
    // KiB strikes the copy and not the download.
    rlimit small = {64 * 1024, RLIM_INFINITY};
    setrlimit(RLIMIT_FSIZE, &small);
    return boost::none;
  };
  // The download runs in the child alone; the parent sees how that process ended. The empty
  // pattern accepts any error output.
  EXPECT_EXIT(Download(server_->Url("/file.bin"), target, killDuringCopy),
              ::testing::KilledBySignal(SIGXFSZ), "");
  // Left in place, it would make a repeated run of this test in the same process take itself for
  // the child.
  unsetenv(kKilledCopyTarget);
  // Nothing at the target: the next start finds the file missing, not truncated.
  EXPECT_FALSE(fs::exists(fs::symlink_status(target)));
  // One partial copy shows that copying had begun, so the target is not absent merely because
  // nothing was tried.
  EXPECT_EQ(1u, PartialCopiesOf(target).size());

  // The next download of the file clears the dead copy and places a whole one.
  Outcome placed = Download(server_->Url("/file.bin"), target);
  EXPECT_EQ(1, placed.completions) << (placed.error ? placed.error->ToString() : "");
  EXPECT_EQ(1024u * 1024u, fs::file_size(target));
  EXPECT_TRUE(PartialCopiesOf(target).empty());
}

TEST_F(FileDownloadClientTest, LeftoversOfEndedLaunchersAreRemovedWhenDownloadsStart) {
  const std::string random = "-0123-4567-89ab-cdef";
  // The names carry a process id after "tessarion-". This is the one file expected to go: its
  // process has ended and nobody holds a lock on it.
  const std::string ended = "tessarion-" + std::to_string(EndedProcess()) + random;
  // Process 1 always runs: the file of a launcher that is still downloading.
  const std::string running = "tessarion-1" + random;
  const std::string ours = "tessarion-" + std::to_string(getpid()) + random;
  // Of an ended process as far as this one can see, but held by a launcher elsewhere.
  const std::string held = "tessarion-" + std::to_string(EndedProcess()) + "-held";
  const std::string unrelated = "0123-4567-89ab-cdef";
  for (const std::string& name : {ended, running, ours, held, unrelated})
    std::ofstream((temp_ / name).string()) << "partial";
  const int holder = open((temp_ / held).c_str(), O_RDONLY | O_CLOEXEC);
  // Such a lock belongs to the opened file, not to the process, so it also blocks a second attempt
  // from this process through another descriptor. It lasts until holder is closed.
  ASSERT_EQ(0, flock(holder, LOCK_EX));

  Serve("file.bin", "contents");
  Outcome outcome = Download(server_->Url("/file.bin"), root_ / "file.bin");
  EXPECT_EQ(1, outcome.completions);
  // What must remain: the files of a running process and of this one, the locked file, and a name
  // without the prefix. An exact comparison also shows that the download left nothing of its own.
  std::vector<std::string> kept = {running, ours, held, unrelated};
  std::sort(kept.begin(), kept.end());
  EXPECT_EQ(kept, Names(temp_));
  close(holder);
}

}  // namespace
