/*
 * Sends real requests over loopback connections and checks the state, status, attempt count and
 * body that each one leaves behind. The shared fixture serves a temporary folder, while scripted
 * and TLS servers cover broken answers and certificates. A request is configured first and then
 * sent with a call that returns once the transfer has ended, so the expectations can read its
 * fields directly. Only the abort case sends from a second thread.
 */
#include <cstdlib>
#include <future>
#include <limits>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "startpad/http/HTTPRequest.h"
#include "support/http/TestHttpServer.h"
#include "support/startpad/CannedHttpServer.h"
#include "support/startpad/TempFolder.h"
#include "support/startpad/TlsTestServer.h"

namespace {

// The expected length passed to the progress callback when the answer does not announce one.
constexpr uint64_t kUnknownLength = std::numeric_limits<uint64_t>::max();

class HTTPRequestTest : public testing::Test {
 protected:
  void SetUp() override {
    temp_.write("manifest.json", "{\"osx\": {}}");
    temp_.write("empty.txt", "");
    server_.Start();
  }

  // Must stay declared before the server, whose initialiser reads this folder's path; it is also
  // destroyed after the server for the same reason.
  test::TempFolder temp_;
  test::TestHttpServer server_{temp_.path()};
};

TEST_F(HTTPRequestTest, AFileArrivesWithItsStatusAndHeaders) {
  HTTPRequest request(server_.Url("/manifest.json"));
  // Given with b first, yet the cookie string comes out in name order, and the server must receive
  // exactly that string.
  request.cookies = {{"b", "2"}, {"a", "1"}};
  EXPECT_EQ("a=1; b=2;", request.getCookieDataAsString());
  std::vector<std::pair<uint64_t, uint64_t>> progress;
  request.progressCallback = [&](uint64_t read, uint64_t expected) {
    progress.emplace_back(read, expected);
  };
  request.send();
  EXPECT_EQ(FINISHED, request.state);
  EXPECT_EQ(200, request.status);
  EXPECT_EQ(1, request.attempts);
  EXPECT_EQ("{\"osx\": {}}", request.response.str());
  ASSERT_FALSE(progress.empty());
  // The body {"osx": {}} is 11 bytes long, so the last report has read everything that was
  // expected.
  EXPECT_EQ(11u, progress.back().first);
  EXPECT_EQ(11u, progress.back().second);

  const auto requests = server_.Requests();
  ASSERT_EQ(1u, requests.size());
  EXPECT_EQ("GET", requests[0].method);
  EXPECT_EQ("Tessarion/OSX", requests[0].headers.at("user-agent"));
  EXPECT_EQ("utf-8", requests[0].headers.at("charset"));
  EXPECT_EQ("a=1; b=2;", requests[0].headers.at("cookie"));
  EXPECT_EQ("text/plain", requests[0].headers.at("content-type"));
  EXPECT_EQ("", HTTPRequest("http://x/").getCookieDataAsString());
}

// An HTTP error is an answer, not a failed transfer: with three tries allowed, the 404 still ends
// after one attempt and keeps its body.
TEST_F(HTTPRequestTest, AnErrorStatusIsAFinishedTransferWithItsBody) {
  HTTPRequest request(server_.Url("/_test/status/404/Not%20Found"));
  request.setNumberOfDownloadTries(3);
  request.send();
  EXPECT_EQ(FINISHED, request.state);
  EXPECT_EQ(404, request.status);
  EXPECT_EQ(1, request.attempts);
  EXPECT_FALSE(request.response.str().empty());

  HTTPRequest missing(server_.Url("/missing.json"));
  missing.send();
  EXPECT_EQ(FINISHED, missing.state);
  EXPECT_EQ(404, missing.status);
}

// With nothing listening on the port, each try fails to connect. All three are used up and the
// status becomes -100, which cannot be mistaken for an HTTP status.
TEST_F(HTTPRequestTest, ARefusedConnectionIsTriedAgainAndFails) {
  HTTPRequest request("http://127.0.0.1:" + std::to_string(test::UnusedLoopbackPort()) + "/x");
  request.setNumberOfDownloadTries(3);
  request.send();
  EXPECT_EQ(FAILED, request.state);
  EXPECT_EQ(-100, request.status);
  EXPECT_EQ(3, request.attempts);
  EXPECT_EQ("", request.response.str());
}

// A count of zero or below skips the transfer altogether, so the request fails with no attempt and
// the server sees nothing.
TEST_F(HTTPRequestTest, ZeroTriesSendNothingAndFail) {
  for (int tries : {0, -1}) {
    HTTPRequest request(server_.Url("/manifest.json"));
    request.setNumberOfDownloadTries(tries);
    request.send();
    EXPECT_EQ(FAILED, request.state) << tries;
    EXPECT_EQ(0, request.attempts);
  }
  EXPECT_EQ(0u, server_.Requests().size());
}

TEST_F(HTTPRequestTest, EachTryStartsWithAnEmptyBody) {
  using test::CannedHttpServer;
  const std::string broken = CannedHttpServer::BrokenAnswer("broken-");
  const std::string whole = CannedHttpServer::Answer("200 OK", "whole body");
  // Two broken answers precede the good one. Without a reset between tries, the body would still
  // begin with the "broken-" text.
  CannedHttpServer flaky({broken, broken, whole});
  HTTPRequest request(flaky.Url());
  request.setNumberOfDownloadTries(3);
  request.send();
  EXPECT_EQ(FINISHED, request.state);
  EXPECT_EQ(3, request.attempts);
  EXPECT_EQ("whole body", request.response.str());

  CannedHttpServer again({broken, whole});
  std::stringstream given;
  // Text already in the caller's stream has to survive the reset: the retry drops only what the
  // failed try wrote after "kept:". The request's own response stays empty because the bytes went
  // to the given stream.
  given << "kept:";
  HTTPRequest toStream(again.Url());
  toStream.setNumberOfDownloadTries(2);
  toStream.setOutputStream(given);
  toStream.send();
  EXPECT_EQ(FINISHED, toStream.state);
  EXPECT_EQ("kept:whole body", given.str());
  EXPECT_EQ("", toStream.response.str());
}

TEST_F(HTTPRequestTest, EveryTryOfAShortBodyFailsAndOnlyTheLastTrysBytesRemain) {
  HTTPRequest request(server_.Url("/_test/short/10"));
  request.setNumberOfDownloadTries(2);
  request.send();
  EXPECT_EQ(FAILED, request.state);
  EXPECT_EQ(2, request.attempts);
  // Ten bytes rather than twenty show that the second try discarded those of the first.
  EXPECT_EQ(10u, request.response.str().size());
}

TEST_F(HTTPRequestTest, AbortWhileBytesArriveEndsEveryTry) {
  HTTPRequest request(server_.Url("/_test/stall/100"));
  request.setNumberOfDownloadTries(3);
  std::promise<void> arriving;
  // The callback can run many times, but a promise may be fulfilled only once; a second set_value
  // would throw. Only the sending thread touches this flag.
  bool signalled = false;
  request.progressCallback = [&](uint64_t, uint64_t) {
    if (!signalled) {
      signalled = true;
      arriving.set_value();
    }
  };
  std::thread sender([&] { request.send(); });
  // Waiting for the first bytes guarantees that the send is under way, since an abort outside a
  // send has no effect. The time limit keeps a stalled test from hanging here.
  ASSERT_EQ(std::future_status::ready, arriving.get_future().wait_for(std::chrono::seconds(60)));
  request.abort();
  sender.join();
  EXPECT_EQ(ABORTED, request.state);
  // The two remaining tries are not used after an abort.
  EXPECT_EQ(1, request.attempts);
  EXPECT_EQ(-100, request.status);
}

// An abort before the send must not be remembered and cancel it, and one after the send must not
// overwrite the finished state.
TEST_F(HTTPRequestTest, AbortOutsideASendHasNoEffect) {
  HTTPRequest request(server_.Url("/manifest.json"));
  request.abort();
  EXPECT_EQ(IDLE, request.state);
  request.send();
  EXPECT_EQ(FINISHED, request.state);
  request.abort();
  EXPECT_EQ(FINISHED, request.state);
}

TEST_F(HTTPRequestTest, LengthsUnknownAndZero) {
  HTTPRequest chunked(server_.Url("/_test/slow-chunked/3/1"));
  std::vector<uint64_t> expected;
  chunked.progressCallback = [&](uint64_t, uint64_t length) { expected.push_back(length); };
  chunked.send();
  EXPECT_EQ(FINISHED, chunked.state);
  EXPECT_EQ("chunk 0\nchunk 1\nchunk 2\n", chunked.response.str());
  ASSERT_FALSE(expected.empty());
  for (uint64_t length : expected)
    EXPECT_EQ(kUnknownLength, length);

  // An empty body finishes normally but never calls the progress callback, so callers cannot rely
  // on at least one report.
  HTTPRequest empty(server_.Url("/empty.txt"));
  bool reported = false;
  empty.progressCallback = [&](uint64_t, uint64_t) { reported = true; };
  empty.send();
  EXPECT_EQ(FINISHED, empty.state);
  EXPECT_EQ(200, empty.status);
  EXPECT_EQ("", empty.response.str());
  EXPECT_FALSE(reported);
}

// The %2F decodes to a slash, so the redirect leads to /manifest.json. The request reports the
// status and body of that final answer.
TEST_F(HTTPRequestTest, RedirectsAreFollowed) {
  HTTPRequest request(server_.Url("/_test/redirect?to=%2Fmanifest.json"));
  request.send();
  EXPECT_EQ(FINISHED, request.state);
  EXPECT_EQ(200, request.status);
  EXPECT_EQ("{\"osx\": {}}", request.response.str());
}

TEST(HTTPRequestTlsTest, ASelfSignedServerNeedsTheGivenAuthority) {
  test::TempFolder temp;
  temp.write("manifest.json", "{}");
  test::TlsTestServer server(temp.path().string());
  if (!server.Start())
    GTEST_SKIP() << "openssl cannot serve";

  // Cleared first, because a value inherited from the environment could make the refusal below
  // depend on the machine.
  unsetenv("TESSARION_CA_FILE");
  HTTPRequest refused(server.Url("/manifest.json"));
  refused.send();
  EXPECT_EQ(FAILED, refused.state);
  EXPECT_EQ(-100, refused.status);

  // Set before the second request is built. The same server is now accepted, so the named
  // certificate file alone makes the difference.
  setenv("TESSARION_CA_FILE", server.CertificateFile().c_str(), 1);
  HTTPRequest accepted(server.Url("/manifest.json"));
  accepted.send();
  // Unset ahead of the expectations so that later tests in this process start without it.
  unsetenv("TESSARION_CA_FILE");
  EXPECT_EQ(FINISHED, accepted.state);
  EXPECT_EQ(200, accepted.status);
  EXPECT_EQ("{}", accepted.response.str());
}

}  // namespace
