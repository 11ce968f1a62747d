/*
 * Checks the fetching of a small body into a future, mostly against a server on this machine.
 * Downloadable::GetContents and RetrieveContentsDownloadClient both give a future that ends with
 * the body or with a std::string thrown as the failure. Outcome turns either ending into one
 * tagged string, so tests can compare results directly. The fixture gives each test its own engine
 * threads, server and folder of served files.
 */
#include <chrono>
#include <fstream>
#include <memory>
#include <string>

#include <boost/filesystem.hpp>
#include <boost/thread/future.hpp>
#include <gtest/gtest.h>

#include "shared/game/Downloadable.h"
#include "shared/io/RetrieveContentsDownloadClient.h"
#include "include/test/cef_test_support.h"
#include "support/http/FakeURLRequest.h"
#include "support/http/TestHttpServer.h"
#include "support/http/WaitForFuture.h"

namespace {

namespace fs = boost::filesystem;

// The body, or the text of the failure the future holds.
std::string Outcome(boost::future<std::string> contents) {
  // get would block for as long as the future is not ready, so an unfinished request is reported
  // as text instead of hanging the test.
  if (!test::WaitForFuture(contents))
    return "<pending>";
  // The failure is a plain std::string, not an exception class, so a handler for std::exception
  // would not catch it.
  try {
    return "body:" + contents.get();
  } catch (const std::string& failure) {
    return "failed:" + failure;
  }
}

class ContentsRequestTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = fs::temp_directory_path() / fs::unique_path("contents-%%%%-%%%%");
    fs::create_directories(root_);
    server_ = std::make_unique<test::TestHttpServer>(root_);
    server_->Start();
  }
  void TearDown() override {
    server_->Stop();
    fs::remove_all(root_);
  }
  void Serve(const std::string& name, const std::string& contents) {
    std::ofstream(fs::path(root_ / name).string(), std::ios::binary) << contents;
  }

  // Declared first, so the threads exist before SetUp creates the server and are destroyed after
  // it.
  cefengine::ScopedTestEngineThreads threads_;
  fs::path root_;
  std::unique_ptr<test::TestHttpServer> server_;
};

TEST_F(ContentsRequestTest, YieldsTheBodyOrTheFailureText) {
  Serve("digest.sha1", "0123456789abcdef0123456789abcdef01234567\n");
  Serve("empty.sha1", "");
  // One byte over the limit fails and exactly the limit passes, so the bound is inclusive.
  Serve("large", std::string(RetrieveContentsDownloadClient::kMaxBodySize + 1, 'x'));
  Serve("limit", std::string(RetrieveContentsDownloadClient::kMaxBodySize, 'x'));
  struct Case {
    std::string path;
    std::string outcome;
  } cases[] = {
      {"/digest.sha1", "body:0123456789abcdef0123456789abcdef01234567\n"},
      {"/empty.sha1", "body:"},
      {"/_test/status/404/Not%20Here", "failed:HTTP 404: Not Here"},
      {"/_test/short/10", "failed:Request error -100: ERR_CONNECTION_CLOSED"},
      {"/large", "failed:Response is larger than 65536 bytes"},
      {"/limit", "body:" + std::string(RetrieveContentsDownloadClient::kMaxBodySize, 'x')},
  };
  // A body cut short must give the failure alone; the bytes that did arrive are not passed on.
  for (const auto& c : cases)
    EXPECT_EQ(c.outcome, Outcome(Downloadable::GetContents(server_->Url(c.path)))) << c.path;
}

TEST_F(ContentsRequestTest, AFailedRequestGivesTheEngineErrorText) {
  CefRefPtr<RetrieveContentsDownloadClient> client = new RetrieveContentsDownloadClient();
  boost::future<std::string> contents = client->GetFuture();
  // The client is completed by hand with a made-up request, so no name lookup takes place. The
  // call is made on the IO thread, as the engine would.
  ASSERT_TRUE(threads_.RunAndWait(TID_IO, [&] {
    client->OnRequestComplete(
        new test::FakeURLRequest("http://unknown.test/", UR_FAILED, ERR_NAME_NOT_RESOLVED));
  }));
  EXPECT_EQ("failed:Request error -105: ERR_NAME_NOT_RESOLVED", Outcome(std::move(contents)));
}

TEST_F(ContentsRequestTest, WorksFromTheIOThreadWithoutWaitingForTheBody) {
  Serve("digest.sha1", "abc");
  boost::future<std::string> contents;
  // The IO thread just starts the request and hands over the future; the waiting is done
  // afterwards on the test's thread.
  ASSERT_TRUE(threads_.RunAndWait(TID_IO, [&] {
    contents = Downloadable::GetContents(server_->Url("/digest.sha1"));
  }));
  EXPECT_EQ("body:abc", Outcome(std::move(contents)));
}

TEST_F(ContentsRequestTest, ADroppedRequestBreaksThePromise) {
  CefRefPtr<RetrieveContentsDownloadClient> client = new RetrieveContentsDownloadClient();
  boost::future<std::string> contents = client->GetFuture();
  // Drops the test's reference, which has to be the last one: the promise dies with the client,
  // and that is what ends the wait in get.
  client = nullptr;
  EXPECT_THROW(contents.get(), boost::broken_promise);
}

}  // namespace
