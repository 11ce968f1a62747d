/*
 * Checks how a GameFile for a client version gets its path, address, size and digest, from a
 * download entry or, without one, from defaults. The plain test reads the fields right after
 * Create. The fixture's tests serve a temporary folder over a local HTTP server and point
 * TESSARION_VERSIONS_BASE_URL at it, so that a default address and its .sha1 companion lead to
 * files the test writes. That variable belongs to the whole process, so it is unset again after
 * use.
 */
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>

#include <boost/filesystem.hpp>
#include <boost/optional/optional_io.hpp>
#include <gtest/gtest.h>

#include "RecordingLog.h"
#include "include/cef_parser.h"
#include "shared/game/GameFile.h"
#include "include/test/cef_test_support.h"
#include "support/http/TestHttpServer.h"
#include "support/http/WaitForFuture.h"

namespace {

namespace fs = boost::filesystem;

CefRefPtr<CefDictionaryValue> Dictionary(const std::string& json) {
  return CefParseJSON(json, JSON_PARSER_RFC)->GetDictionary();
}

TEST(GameFileTest, ReadsTheClientDownloadEntryWithoutTypeTests) {
  setenv("TESSARION_VERSIONS_BASE_URL", "http://versions.test/", 1);
  CefRefPtr<GameFile> bare = GameFile::Create("1.8", nullptr);
  // Create must not keep a reference of its own to the object it hands out.
  EXPECT_TRUE(bare->HasOneRef());
  EXPECT_EQ("1.8/1.8.jar", bare->relativePath.string());
  EXPECT_EQ("http://versions.test/1.8/1.8.jar", bare->GetURL());
  EXPECT_FALSE(bare->size);
  EXPECT_FALSE(bare->sha1);
  unsetenv("TESSARION_VERSIONS_BASE_URL");

  // A key of the wrong type still counts as given: 1.5 becomes size 0 and 7 becomes an empty url,
  // not none. GetURL then returns that empty url instead of falling back to the default address.
  CefRefPtr<GameFile> odd = GameFile::Create("1.8", Dictionary(R"({"size": 1.5, "url": 7})"));
  EXPECT_EQ(boost::optional<uint64_t>(0), odd->size);
  EXPECT_EQ(boost::optional<std::string>(""), odd->url);
  EXPECT_EQ("", odd->GetURL());

  // Create stores the digest unjudged, so "AB" comes back as it is; trimming and lower-casing are
  // left to GetHash.
  CefRefPtr<GameFile> full = GameFile::Create(
      "x", Dictionary(R"({"size": 12, "url": "http://h/x.jar", "sha1": "AB"})"));
  EXPECT_EQ(boost::optional<uint64_t>(12), full->size);
  EXPECT_EQ("http://h/x.jar", full->GetURL());
  EXPECT_EQ(boost::optional<std::string>("AB"), full->sha1);
}

class GameFileDigestTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = fs::temp_directory_path() / fs::unique_path("client-%%%%-%%%%");
    fs::create_directories(root_ / "1.8");
    server_ = std::make_unique<test::TestHttpServer>(root_);
    server_->Start();
    setenv("TESSARION_VERSIONS_BASE_URL", server_->Url("/").c_str(), 1);
  }
  // The server stops before the folder it serves is deleted.
  void TearDown() override {
    unsetenv("TESSARION_VERSIONS_BASE_URL");
    server_->Stop();
    fs::remove_all(root_);
  }

  boost::optional<std::string> Hash(CefRefPtr<GameFile> jar) {
    auto digest = jar->GetHash(log_.Sink());
    EXPECT_TRUE(test::WaitForFuture(digest));
    return digest.get();
  }

  // Declared first, so the threads exist before the server and the log and outlive both.
  cefengine::ScopedTestEngineThreads threads_;
  fs::path root_;
  std::unique_ptr<test::TestHttpServer> server_;
  RecordingLog log_;
};

TEST_F(GameFileDigestTest, FetchesTheCompanionOfTheDefaultUrl) {
  std::ofstream((root_ / "1.8/1.8.jar.sha1").string())
      << "0123456789ABCDEF0123456789ABCDEF01234567\n";
  EXPECT_EQ(boost::optional<std::string>("0123456789abcdef0123456789abcdef01234567"),
            Hash(GameFile::Create("1.8", nullptr)));
  EXPECT_EQ(1u, server_->CountRequests("/1.8/1.8.jar.sha1"));

  // Opening the stream truncates the file, so nothing of the first digest is left. The full list
  // of warnings is compared below, which also shows that the good digest logged none.
  std::ofstream((root_ / "1.8/1.8.jar.sha1").string()) << "not a digest";
  EXPECT_FALSE(Hash(GameFile::Create("1.8", nullptr)));
  EXPECT_EQ(std::vector<std::string>{"Couldn't get hash for 1.8 jar from " +
                                     server_->Url("/1.8/1.8.jar.sha1") +
                                     ": contents wasn't a SHA1 hash"},
            log_.Messages(LogEntry::Warn));
}

TEST_F(GameFileDigestTest, AGivenDigestIsUsedWithoutFetching) {
  EXPECT_EQ(boost::optional<std::string>("0123456789abcdef0123456789abcdef01234567"),
            Hash(GameFile::Create("1.8", Dictionary(
                R"({"sha1": " 0123456789abcdef0123456789ABCDEF01234567 "})"))));
  // Present but malformed: kept as given, so that no file passes the check unverified.
  EXPECT_EQ(boost::optional<std::string>(""),
            Hash(GameFile::Create("1.8", Dictionary(R"({"sha1": ""})"))));
  // Both calls share log_: one warning in total for the padded digest, which is trimmed and
  // lower-cased, and the empty one.
  EXPECT_EQ(1u, log_.Messages(LogEntry::Warn).size());
  EXPECT_TRUE(server_->Requests().empty());
}

}  // namespace
