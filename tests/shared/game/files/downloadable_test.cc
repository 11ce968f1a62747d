/*
 * Runs Downloadable against a local HTTP server and a temporary folder and checks the file on
 * disk, the state, the sizes, the error and the log after each step. Prepare judges what already
 * lies at the target: it keeps a good file, deletes a wrong one and reports an error if it can do
 * neither. Download then fetches the URL and puts the file in place only if the digest, where one
 * is given, matches. The expected digest arrives as a shared future, since it may itself have to
 * be fetched. The fixture owns the server, the folder and the log that the steps share.
 */
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include <boost/algorithm/string/case_conv.hpp>
#include <boost/filesystem.hpp>
#include <boost/optional/optional_io.hpp>
#include <gtest/gtest.h>

#include "RecordingLog.h"
#include "shared/game/Downloadable.h"
#include "shared/game/LaunchErrors.h"
#include "shared/io/SHA1.h"
#include "include/test/cef_test_support.h"
#include "support/http/TestHttpServer.h"
#include "support/http/WaitForFuture.h"

namespace {

namespace fs = boost::filesystem;

using Digest = boost::optional<std::string>;

// A digest that needs no fetching, as a future that is already complete; boost::none stands for a
// file without a known digest.
boost::shared_future<Digest> Known(Digest digest) {
  return boost::make_ready_future(digest).share();
}

// Binary mode keeps the bytes as they are, so the result can be compared with the served body. A
// file that can't be opened reads as an empty string.
std::string ReadFile(const fs::path& path) {
  std::ifstream in(path.string(), std::ios::binary);
  std::stringstream contents;
  contents << in.rdbuf();
  return contents.str();
}

// Each test gets a fresh folder, server and log, so message counts and "last message" checks see
// only that test's own entries. Local files lie beside the "served" folder, not in it.
class DownloadableTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = fs::temp_directory_path() / fs::unique_path("downloadable-%%%%-%%%%");
    fs::create_directories(root_ / "served");
    server_ = std::make_unique<test::TestHttpServer>(root_ / "served");
    server_->Start();
  }
  void TearDown() override {
    server_->Stop();
    fs::remove_all(root_);
  }

  fs::path Local(const std::string& contents) {
    fs::path path = root_ / "local.bin";
    std::ofstream(path.string(), std::ios::binary) << contents;
    return path;
  }

  // Waits for the download to end before returning. The sink holds a pointer to log_, so a
  // download still running after the test would write to a destroyed log.
  boost::optional<LaunchError> Download(Downloadable& file) {
    auto result = file.Download(log_.Sink());
    EXPECT_TRUE(test::WaitForFuture(result));
    return result.get();
  }

  // Declared first, so it is constructed before the server and the log and destroyed after them.
  cefengine::ScopedTestEngineThreads threads_;
  fs::path root_;
  std::unique_ptr<test::TestHttpServer> server_;
  RecordingLog log_;
};

// The rule behind the table: with verifyHash set and a digest present, the digest alone decides,
// so a matching file is Ready even with expected size 99. Otherwise the size decides, and a
// differing digest goes unnoticed when it isn't to be verified. A file that fails is deleted and
// the state stays Preparing, while a file that was never there gives Missing.
TEST_F(DownloadableTest, PrepareJudgesTheLocalFile) {
  // These are 14 bytes, the number that the sizes in the table are measured against.
  const std::string contents = "local contents";
  const std::string digest = SHA1::from_string(contents);
  const std::string otherDigest = SHA1::from_string("other");
  struct Case {
    const char* name;
    bool present;
    boost::optional<uint64_t> expectedSize;
    Digest expectedSha1;
    bool verifyHash;
    DownloadableState state;
    bool kept;
  } cases[] = {
      {"missing", false, 14, boost::none, false, DownloadableState::Missing, false},
      {"right size", true, 14, boost::none, false, DownloadableState::Ready, true},
      {"right size, digest not checked", true, 14, otherDigest, false, DownloadableState::Ready,
       true},
      {"wrong size", true, 15, boost::none, false, DownloadableState::Preparing, false},
      {"digest matches", true, 99, digest, true, DownloadableState::Ready, true},
      {"digest in upper case, padded", true, 99, "  " + boost::to_upper_copy(digest) + "\n",
       true, DownloadableState::Ready, true},
      {"digest differs", true, 14, otherDigest, true, DownloadableState::Preparing, false},
      {"no digest to verify with", true, 14, boost::none, true, DownloadableState::Ready, true},
      {"malformed digest with a wrong size", true, 15, std::string("abc"), true,
       DownloadableState::Preparing, false},
      // A digest that is there but malformed never waives the check, whatever the size says.
      {"malformed digest with the right size", true, 14, std::string("abc"), true,
       DownloadableState::Preparing, false},
      {"empty digest", true, 14, std::string(""), true, DownloadableState::Preparing, false},
      {"digest one digit short", true, 14, digest.substr(1), true, DownloadableState::Preparing,
       false},
      // A negative size in a description wraps to the largest counts; none of them is "unknown".
      {"size of -1", true, static_cast<uint64_t>(int64_t{-1}), boost::none, true,
       DownloadableState::Preparing, false},
      {"size of -14", true, static_cast<uint64_t>(int64_t{-14}), boost::none, false,
       DownloadableState::Preparing, false},
  };
  for (const auto& c : cases) {
    const fs::path target = c.present ? Local(contents) : root_ / "absent.bin";
    // The URL is never fetched in this test, because only Prepare is called.
    Downloadable file(server_->Url("/x"), target, "the file", c.expectedSize,
                      Known(c.expectedSha1), c.verifyHash);
    // Neither a missing file nor a wrong one that could be deleted is an error: both simply leave
    // a download to be done.
    EXPECT_FALSE(file.Prepare(log_.Sink())) << c.name;
    EXPECT_EQ(c.state, file.state.load()) << c.name;
    EXPECT_EQ(c.kept, fs::exists(target)) << c.name;
    // The local size is known only for a file that was kept; after a deletion it is empty, not 0.
    EXPECT_EQ(c.kept ? boost::optional<uint64_t>(14) : boost::none, file.localSize.load())
        << c.name;
    fs::remove(target);
  }
}

// The three objects look at the same one-byte file in turn. The first two must leave it in place
// for the next, and the third deletes it.
TEST_F(DownloadableTest, PrepareLogsWhatItFound) {
  const fs::path target = Local("x");
  Downloadable unknown(server_->Url("/x"), target, "the file", boost::none, Known(boost::none),
                       true);
  // An empty sink is accepted, and it also keeps this call out of the log, so the warning checked
  // below can only come from `guessed`.
  EXPECT_FALSE(unknown.Prepare(nullptr));
  EXPECT_EQ(DownloadableState::Ready, unknown.state.load());
  // With no size given, the size of the accepted local file is taken over as the expected one.
  EXPECT_EQ(boost::optional<uint64_t>(1), unknown.expectedSize.load());

  // It differs from `unknown` only in verifyHash, and again the file is accepted for lack of
  // anything to compare it with.
  Downloadable guessed(server_->Url("/x"), target, "the file", boost::none, Known(boost::none),
                       false);
  EXPECT_FALSE(guessed.Prepare(log_.Sink()));
  EXPECT_EQ(std::vector<std::string>{"Have local file " + target.string() +
                                     " but don't know what size or hash it should be. Have to "
                                     "assume it's good."},
            log_.Messages(LogEntry::Warn));

  Downloadable wrong(server_->Url("/x"), target, "the file", 5, Known(boost::none), false);
  EXPECT_FALSE(wrong.Prepare(log_.Sink()));
  EXPECT_EQ("Deleted Local file " + target.string(), log_.Messages(LogEntry::Info).back());
}

// A folder at the target is refused and left alone, not deleted like a wrong file. No system call
// failed here, so the error carries no system error.
TEST_F(DownloadableTest, PrepareRefusesWhatIsNotAFile) {
  const fs::path folder = root_ / "folder";
  fs::create_directories(folder);
  Downloadable file(server_->Url("/x"), folder, "the file", 1, Known(boost::none), false);
  boost::optional<LaunchError> error = file.Prepare(log_.Sink());
  ASSERT_TRUE(error);
  EXPECT_EQ(LaunchErrors::CANT_ACCESS_FILE, error->code);
  EXPECT_EQ(folder, error->file.value_or(""));
  EXPECT_EQ(server_->Url("/x"), error->url.value_or(""));
  EXPECT_FALSE(error->HasSystemError());
  EXPECT_TRUE(fs::is_directory(folder));
}

TEST_F(DownloadableTest, AWrongFileThatCannotBeDeletedIsAnError) {
  // A regular file that no one, root included, may delete.
  const fs::path undeletable = "/proc/self/status";
  if (!fs::is_regular_file(undeletable))
    GTEST_SKIP() << "no " << undeletable;
  // A well-formed digest that the file doesn't have, so the second case gets past the digest's
  // format and fails on the comparison.
  const std::string wrongDigest = SHA1::from_string("something else");
  // The proc file reports a size of 0 although reading it gives text, hence "was 0" in the first
  // case. Its text can change from one read to the next, so the second case fixes only the start
  // of the message and leaves the actual digest open.
  struct Case {
    const char* name;
    Digest expectedSha1;
    bool verifyHash;
    std::string detailsStart;
  } cases[] = {
      {"by size", boost::none, false, "Filesize should be 5 but was 0"},
      {"by digest", wrongDigest, true, "File hash should be " + wrongDigest + " but was "},
  };
  for (const auto& c : cases) {
    Downloadable file(server_->Url("/x"), undeletable, "the file", 5, Known(c.expectedSha1),
                      c.verifyHash);
    boost::optional<LaunchError> error = file.Prepare(log_.Sink());
    ASSERT_TRUE(error) << c.name;
    EXPECT_EQ(LaunchErrors::CANT_DELETE_CORRUPT_FILE, error->code) << c.name;
    EXPECT_EQ(undeletable, error->file.value_or("")) << c.name;
    EXPECT_EQ(server_->Url("/x"), error->url.value_or("")) << c.name;
    // Unlike the refused folder, this failure comes from the system, and the error must keep the
    // reason the deletion was denied.
    EXPECT_TRUE(error->HasSystemError()) << c.name;
    EXPECT_EQ(0u, error->details.value_or("").rfind(c.detailsStart, 0)) << c.name;
    // The failed deletion must not leave the object looking usable: the state doesn't advance to
    // Ready and no local size is recorded.
    EXPECT_EQ(DownloadableState::Preparing, file.state.load()) << c.name;
    EXPECT_FALSE(file.localSize.load()) << c.name;
    EXPECT_EQ(0u, log_.Messages(LogEntry::Error).back().rfind(
                      "Couldn't delete Local file " + undeletable.string() + ": ", 0))
        << c.name;
  }
}

// The local file has the right size, yet Prepare can't judge it without the digest. The exception
// stored in the future reaches the caller as it is, not turned into a LaunchError.
TEST_F(DownloadableTest, PrepareHandsOnAFailedDigestFetch) {
  boost::promise<Digest> failing;
  // copy_exception keeps the concrete type, so what is thrown later can still be caught as
  // std::runtime_error.
  failing.set_exception(boost::copy_exception(std::runtime_error("fetch failed")));
  Downloadable file(server_->Url("/x"), Local("x"), "the file", 1, failing.get_future().share(),
                    true);
  EXPECT_THROW(file.Prepare(log_.Sink()), std::runtime_error);
  EXPECT_EQ(DownloadableState::Preparing, file.state.load());
}

TEST_F(DownloadableTest, DownloadVerifiesTheDigestWhileStreaming) {
  const std::string body = test::TestHttpServer::PatternBytes(0, 300000);
  // The test never creates the "out" folder, so the download has to create missing parent folders
  // itself.
  const fs::path target = root_ / "out" / "file.bin";
  // The expected size of 12 is wrong on purpose: with a matching digest it must not make the
  // 300000-byte download fail.
  Downloadable file(server_->Url("/_test/bytes/300000"), target, "the file", 12,
                    Known(SHA1::from_string(body)), true);
  EXPECT_FALSE(file.Prepare(log_.Sink()));
  EXPECT_FALSE(Download(file));
  EXPECT_EQ(body, ReadFile(target));
  // Download leaves the state at Downloading even when it succeeds; Ready is seen in these tests
  // only after Prepare has accepted a local file.
  EXPECT_EQ(DownloadableState::Downloading, file.state.load());
  EXPECT_EQ(boost::optional<uint64_t>(300000), file.localSize.load());
  // The length the server announced replaces the description's.
  EXPECT_EQ(boost::optional<uint64_t>(300000), file.expectedSize.load());
  EXPECT_EQ("Download from " + file.url + " passed checksum check.",
            log_.Messages(LogEntry::Debug).back());
}

TEST_F(DownloadableTest, TheDigestCoversEveryByteOnceWhateverTheBodySize) {
  // From a body written at the end in one piece to one written block by block while it is
  // hashed elsewhere: a mismatch names the digest of exactly the body.
  const fs::path target = root_ / "out" / "file.bin";
  // The sizes run from an empty body to 3145735 bytes. The odd 7 bytes at the end leave a last
  // block that is only partly filled.
  for (size_t size : {size_t{0}, size_t{10}, size_t{300000}, size_t{3 * 1024 * 1024 + 7}}) {
    const std::string body = test::TestHttpServer::PatternBytes(0, size);
    const std::string url = server_->Url("/_test/bytes/" + std::to_string(size));
    // Forty digits make a well-formed digest, so the download fails on the comparison, and the
    // error text then reveals the digest that was computed over the body.
    Downloadable wrong(url, target, "the file", boost::none,
                       Known(std::string(40, '0')), true);
    EXPECT_FALSE(wrong.Prepare(log_.Sink())) << size;
    boost::optional<LaunchError> error = Download(wrong);
    ASSERT_TRUE(error) << size;
    EXPECT_EQ(LaunchErrors::DOWNLOAD_HASH_MISMATCH, error->code) << size;
    EXPECT_EQ("File hash should be " + std::string(40, '0') + " but was " +
                  SHA1::from_string(body),
              error->details.value_or(""))
        << size;
    // The mismatch must leave nothing at the target, which `right` uses next and has to find free.
    EXPECT_FALSE(fs::exists(target)) << size;

    Downloadable right(url, target, "the file", boost::none, Known(SHA1::from_string(body)),
                       true);
    EXPECT_FALSE(right.Prepare(log_.Sink())) << size;
    EXPECT_FALSE(Download(right)) << size;
    EXPECT_EQ(body, ReadFile(target)) << size;
    // Clears the target so that the next size starts without a file and its check for absence
    // means something.
    fs::remove(target);
  }
}

// The server's mismatch route is paired with the digest it is meant to fail. The error has to
// carry the URL and the display name, and the log ends with both the URL and the target path.
TEST_F(DownloadableTest, ADigestMismatchLeavesTheTargetUntouched) {
  const fs::path target = root_ / "file.bin";
  Downloadable file(server_->Url("/_test/mismatch"), target, "the file", boost::none,
                    Known(test::TestHttpServer::MismatchDigest()), true);
  EXPECT_FALSE(file.Prepare(log_.Sink()));
  boost::optional<LaunchError> error = Download(file);
  ASSERT_TRUE(error);
  EXPECT_EQ(LaunchErrors::DOWNLOAD_HASH_MISMATCH, error->code);
  EXPECT_EQ(file.url, error->url.value_or(""));
  EXPECT_EQ("the file", error->displayName.value_or(""));
  EXPECT_FALSE(fs::exists(target));
  EXPECT_EQ("Unable to download " + file.url + " to " + target.string(),
            log_.Messages(LogEntry::Error).back());
}

// The malformed text is kept as it was given so that the error can quote it. The body has the
// expected 10 bytes, so the digest alone can be what makes the download fail.
TEST_F(DownloadableTest, AMalformedDigestFailsTheDownloadAndNamesTheDigest) {
  const fs::path target = root_ / "file.bin";
  Downloadable file(server_->Url("/_test/bytes/10"), target, "the file", 10,
                    Known(std::string("not-a-digest")), true);
  EXPECT_FALSE(file.Prepare(log_.Sink()));
  EXPECT_EQ(Digest("not-a-digest"), file.expectedSha1);
  // No file exists yet, so this one warning comes from Prepare looking at the digest itself.
  EXPECT_EQ(1u, log_.Messages(LogEntry::Warn).size());
  boost::optional<LaunchError> error = Download(file);
  ASSERT_TRUE(error);
  EXPECT_EQ(LaunchErrors::DOWNLOAD_HASH_MISMATCH, error->code);
  EXPECT_EQ("File hash should be not-a-digest but was " +
                SHA1::from_string(test::TestHttpServer::PatternBytes(0, 10)),
            error->details.value_or(""));
  EXPECT_FALSE(fs::exists(target));
}

// The description says 99 bytes and the server sends 10. With no digest to check, the shorter body
// is accepted and stored whole.
TEST_F(DownloadableTest, WithoutADigestAnyLengthIsAccepted) {
  const fs::path target = root_ / "file.bin";
  Downloadable file(server_->Url("/_test/bytes/10"), target, "the file", 99, Known(boost::none),
                    false);
  EXPECT_FALSE(file.Prepare(log_.Sink()));
  EXPECT_FALSE(Download(file));
  EXPECT_EQ(10u, fs::file_size(target));
  EXPECT_EQ("Downloaded " + file.url + " to " + target.string(),
            log_.Messages(LogEntry::Info).back());
}

// Download is called without Prepare here. The server has nothing at this path, so its 404 becomes
// the error's details under a code that differs from the one for a digest mismatch.
TEST_F(DownloadableTest, AFailedDownloadReportsTheClientError) {
  Downloadable file(server_->Url("/nowhere"), root_ / "file.bin", "the file", boost::none,
                    Known(boost::none), false);
  boost::optional<LaunchError> error = Download(file);
  ASSERT_TRUE(error);
  EXPECT_EQ(LaunchErrors::FAILED_TO_DOWNLOAD, error->code);
  EXPECT_EQ("HTTP 404: Not Found", error->details.value_or(""));
}

}  // namespace
