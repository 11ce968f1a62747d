/*
 * Runs URL requests against a local HTTP server and checks what their clients are told. The
 * fixture creates each request on the engine's IO thread while the test waits on its own thread
 * for completion. One client records the callbacks and can cancel from inside one; another holds
 * data back to make the transfer pause. Timeouts and the user agent are set outside the fixture's
 * own state, so whatever changes them has to put them back.
 */
#include <algorithm>
#include <atomic>
#include <chrono>
#include <future>
#include <mutex>
#include <string>
#include <vector>

#include <boost/filesystem.hpp>
#include <gtest/gtest.h>

#include "include/cef_download_backlog.h"
#include "include/cef_urlrequest.h"
#include "src/net/curl_errors.h"
#include "src/net/net_settings.h"
#include "include/test/cef_test_support.h"
#include "support/http/TestHttpServer.h"

namespace {

namespace fs = boost::filesystem;

// What one request reported, gathered over its callbacks. Counts are kept besides the values so
// that a repeated completion or an extra chunk shows up.
struct Outcome {
  cef_urlrequest_status_t status = UR_UNKNOWN;
  cef_errorcode_t error = ERR_NONE;
  int http_status = 0;
  std::string status_text;
  std::string mime_type;
  std::string body;
  int chunks = 0;
  int completions = 0;
  int64_t last_total = 0;
  // Starts true and can only turn false, so a single misplaced callback is enough to fail the
  // test.
  bool all_on_io = true;
};

// Records what the engine reports; optionally cancels from inside a callback.
class RecordingClient : public CefURLRequestClient {
 public:
  explicit RecordingClient(bool cancel_on_first_chunk = false)
      : cancel_on_first_chunk_(cancel_on_first_chunk) {}

  void OnRequestComplete(CefRefPtr<CefURLRequest> request) override {
    Check();
    outcome_.completions++;
    outcome_.status = request->GetRequestStatus();
    outcome_.error = request->GetRequestError();
    if (CefRefPtr<CefResponse> response = request->GetResponse()) {
      outcome_.http_status = response->GetStatus();
      outcome_.status_text = response->GetStatusText().ToString();
      outcome_.mime_type = response->GetMimeType().ToString();
    }
    // Fulfilling a promise twice throws. A second completion is therefore only counted, and the
    // tests find it by expecting exactly 1.
    if (outcome_.completions == 1)
      done_.set_value();
  }
  void OnUploadProgress(CefRefPtr<CefURLRequest>, int64_t, int64_t) override {}
  void OnDownloadProgress(CefRefPtr<CefURLRequest>, int64_t, int64_t total) override {
    Check();
    // The last value reported wins: 11 for an 11-byte file, or -1 when the server gives no length.
    outcome_.last_total = total;
  }
  void OnDownloadData(CefRefPtr<CefURLRequest> request, const void* data, size_t length) override {
    Check();
    outcome_.chunks++;
    outcome_.body.append(static_cast<const char*>(data), length);
    if (cancel_on_first_chunk_) {
      // Canceled twice on purpose: the second call must change nothing, and the request must still
      // complete just once.
      request->Cancel();
      request->Cancel();
    }
  }
  bool GetAuthCredentials(bool, const CefString&, int, const CefString&, const CefString&,
                          CefRefPtr<CefAuthCallback>) override {
    return false;
  }

  // Blocks the test's thread, not the IO thread, which must stay free to deliver the completion.
  // The outcome is complete only after this returns true.
  bool Wait(std::chrono::seconds limit = std::chrono::seconds(30)) {
    return future_.wait_for(limit) == std::future_status::ready;
  }
  const Outcome& outcome() const { return outcome_; }
  // Set on the IO thread once Create has returned. A callback made from inside Create would find
  // it false and clear all_on_io.
  std::atomic<bool> create_returned{false};

 private:
  void Check() {
    outcome_.all_on_io = outcome_.all_on_io && CefCurrentlyOn(TID_IO) && create_returned;
  }

  bool cancel_on_first_chunk_;
  Outcome outcome_;
  std::promise<void> done_;
  // Initialised from done_, so it must stay declared after it.
  std::future<void> future_ = done_.get_future();

  IMPLEMENT_REFCOUNTING(RecordingClient);
};

// Holds every chunk it gets, as a client that passes the body on to a slow disk would, until
// the test lets go of what it holds; from then on it takes chunks as they come.
class HoldingClient : public CefURLRequestClient {
  // Made before the futures below.
  std::promise<void> heldEnough_;
  // Fulfilled by the completion callback; the other promise is fulfilled once enough data is held.
  std::promise<void> done_;

 public:
  void OnRequestComplete(CefRefPtr<CefURLRequest> request) override {
    status_ = request->GetRequestStatus();
    done_.set_value();
  }
  void OnUploadProgress(CefRefPtr<CefURLRequest>, int64_t, int64_t) override {}
  void OnDownloadProgress(CefRefPtr<CefURLRequest>, int64_t, int64_t) override {}
  void OnDownloadData(CefRefPtr<CefURLRequest> request, const void* data, size_t length) override {
    body_.append(static_cast<const char*>(data), length);
    bool hold = false;
    {
      std::lock_guard<std::mutex> guard(lock_);
      // Decided under the same lock LetGo uses, so a chunk is either counted in held_ before LetGo
      // takes the total, or not held at all.
      hold = !letGo_;
      if (hold) {
        backlog_ = cefengine::DownloadBacklog::Of(request);
        held_ += length;
        mostHeld_ = std::max(mostHeld_, held_);
        // The flag keeps later chunks from fulfilling the promise again, which would throw.
        if (held_ >= kHeldEnough && !heldEnoughSet_) {
          heldEnoughSet_ = true;
          heldEnough_.set_value();
        }
      }
    }
    // Called with lock_ already released, so the engine is never entered while the client's lock
    // is taken.
    if (hold)
      backlog_.Hold(length);
  }
  bool GetAuthCredentials(bool, const CefString&, int, const CefString&, const CefString&,
                          CefRefPtr<CefAuthCallback>) override {
    return false;
  }

  // Any thread.
  void LetGo() {
    // The total is taken and zeroed under the lock, then released outside it. A second call would
    // find 0 held and so release nothing twice.
    size_t held = 0;
    cefengine::DownloadBacklog backlog;
    {
      std::lock_guard<std::mutex> guard(lock_);
      letGo_ = true;
      held = held_;
      held_ = 0;
      backlog = backlog_;
    }
    backlog.Release(held);
  }
  size_t MostHeld() {
    std::lock_guard<std::mutex> guard(lock_);
    return mostHeld_;
  }

  // Less than the engine's bound, which the client reaches before the transfer pauses.
  static constexpr size_t kHeldEnough = 3 * 1024 * 1024;
  std::future<void> heldEnough = heldEnough_.get_future();
  std::future<void> done = done_.get_future();
  // Read once done.
  std::string body_;
  // Written on the IO thread before the promise is fulfilled, so a test that has waited for done
  // may read it without the lock.
  cef_urlrequest_status_t status_ = UR_UNKNOWN;

 private:
  std::mutex lock_;
  cefengine::DownloadBacklog backlog_;
  size_t held_ = 0;
  size_t mostHeld_ = 0;
  bool letGo_ = false;
  bool heldEnoughSet_ = false;

  IMPLEMENT_REFCOUNTING(HoldingClient);
};

class URLRequestTest : public ::testing::Test {
 protected:
  // Each test gets its own folder and server, so connection and request counts start from zero.
  void SetUp() override {
    root_ = fs::temp_directory_path() / fs::unique_path("url-request-%%%%-%%%%");
    fs::create_directories(root_);
    server_ = std::make_unique<test::TestHttpServer>(root_);
    server_->Start();
    cefengine::NetworkTimeouts timeouts;
    timeouts.connect_ms = 5000;
    // Short enough for the stalled case to fail quickly with ERR_TIMED_OUT. The timeouts apply to
    // each request made while the fixture is up.
    timeouts.stall_ms = 300;
    cefengine::SetNetworkTimeouts(timeouts);
  }
  void TearDown() override {
    // The server is stopped before its folder is removed, so it serves nothing from a folder that
    // is going away.
    server_->Stop();
    cefengine::SetNetworkTimeouts(cefengine::NetworkTimeouts());
    fs::remove_all(root_);
  }

  void WriteFile(const std::string& name, const std::string& contents) {
    std::ofstream(fs::path(root_ / name).string(), std::ios::binary) << contents;
  }

  // Starts the request on the IO thread and drops the handle at once, as the
  // launcher does.
  Outcome Fetch(const std::string& url, bool cancel_on_first_chunk = false) {
    CefRefPtr<RecordingClient> client = new RecordingClient(cancel_on_first_chunk);
    EXPECT_TRUE(threads_.RunAndWait(TID_IO, [&] {
      CefRefPtr<CefRequest> request = CefRequest::Create();
      request->SetURL(url);
      request->SetMethod("GET");
      EXPECT_TRUE(CefURLRequest::Create(request, client.get(), nullptr));
      // A request is frozen once it has been started, so URL and method must be set before Create.
      EXPECT_TRUE(request->IsReadOnly());
      // Set in the same IO task as Create. Callbacks run as later tasks on that thread and so find
      // it true.
      client->create_returned = true;
    }));
    EXPECT_TRUE(client->Wait()) << url;
    // Anything still queued after the completion would show up here.
    threads_.Flush(TID_IO);
    return client->outcome();
  }

  // Declared first and so destroyed last: the server goes away while the engine's threads still
  // exist.
  cefengine::ScopedTestEngineThreads threads_;
  fs::path root_;
  std::unique_ptr<test::TestHttpServer> server_;
};

TEST_F(URLRequestTest, DeliversBodyAndResponseOnTheCreatingThread) {
  WriteFile("file.txt", "hello world");
  Outcome outcome = Fetch(server_->Url("/file.txt"));
  EXPECT_EQ(UR_SUCCESS, outcome.status);
  EXPECT_EQ(ERR_NONE, outcome.error);
  EXPECT_EQ(200, outcome.http_status);
  EXPECT_EQ("OK", outcome.status_text);
  EXPECT_EQ("hello world", outcome.body);
  // "hello world" is 11 bytes, the length announced by the server.
  EXPECT_EQ(11, outcome.last_total);
  EXPECT_EQ(1, outcome.completions);
  EXPECT_TRUE(outcome.all_on_io);
}

// An HTTP error is still a successful transfer: the request status tells whether a reply arrived,
// the HTTP status what it said. The reason phrase is the server's own, with %20 decoded to a
// space.
TEST_F(URLRequestTest, ErrorStatusIsSuccessWithReasonPhraseAndBody) {
  Outcome outcome = Fetch(server_->Url("/_test/status/404/Gone%20Fishing"));
  EXPECT_EQ(UR_SUCCESS, outcome.status);
  EXPECT_EQ(404, outcome.http_status);
  EXPECT_EQ("Gone Fishing", outcome.status_text);
  EXPECT_EQ("status 404\n", outcome.body);
}

TEST_F(URLRequestTest, BrokenTransfersFailWithMatchingError) {
  // Starting a server and stopping it again yields a port that was just in use and now has no
  // listener, so connecting is refused.
  const std::string closed_port = [] {
    test::TestHttpServer gone(fs::temp_directory_path());
    uint16_t port = gone.Start();
    gone.Stop();
    return "http://127.0.0.1:" + std::to_string(port) + "/";
  }();
  // Pairs each way of failing with its error. The same scheme gives different errors by how it is
  // reached: an ftp URL asked for directly is an unknown scheme, while a redirect to one is an
  // unsafe redirect. The redirect targets are percent-encoded so that each stays a single query
  // value.
  struct Case {
    std::string url;
    cef_errorcode_t error;
  } cases[] = {
      {server_->Url("/_test/short/5000"), ERR_CONNECTION_CLOSED},
      {server_->Url("/_test/reset/200000"), ERR_CONNECTION_RESET},
      {server_->Url("/_test/stall/100"), ERR_TIMED_OUT},
      {closed_port, ERR_CONNECTION_REFUSED},
      {"ftp://127.0.0.1/file", ERR_UNKNOWN_URL_SCHEME},
      {"not a url", ERR_INVALID_URL},
      {server_->Url("/_test/redirect?to=ftp%3A%2F%2F127.0.0.1%2Fx"), ERR_UNSAFE_REDIRECT},
      {server_->Url("/_test/not-http"), ERR_INVALID_RESPONSE},
      {server_->Url("/_test/redirect?to=%2F_test%2Fnot-http"), ERR_INVALID_RESPONSE},
      {server_->Url("/_test/bad-chunked"), ERR_INVALID_CHUNKED_ENCODING},
  };
  for (const auto& c : cases) {
    Outcome outcome = Fetch(c.url);
    EXPECT_EQ(UR_FAILED, outcome.status) << c.url;
    EXPECT_EQ(c.error, outcome.error) << c.url;
    EXPECT_EQ(1, outcome.completions) << c.url;
  }
}

TEST_F(URLRequestTest, EachTransferIsJudgedByItsOwnFailure) {
  // A reset leaves its system error with the transfer that had it, not with the next one.
  for (int round = 0; round < 3; ++round) {
    // The order matters: the reset comes first so that its system error would be there to mislead
    // the malformed reply that follows. Repeating the pair also puts a reset after a malformed
    // reply.
    Outcome reset = Fetch(server_->Url("/_test/reset/200000"));
    EXPECT_EQ(ERR_CONNECTION_RESET, reset.error);
    Outcome chunked = Fetch(server_->Url("/_test/bad-chunked"));
    EXPECT_EQ(UR_FAILED, chunked.status);
    EXPECT_EQ(ERR_INVALID_CHUNKED_ENCODING, chunked.error) << "round " << round;
  }
}

TEST_F(URLRequestTest, CurlFailuresMapToEngineErrors) {
  // These failures are filled in by hand with just the curl code set, so the mapping is checked
  // without a network or a bad certificate.
  cefengine::CurlFailure unresolved;
  unresolved.code = CURLE_COULDNT_RESOLVE_HOST;
  EXPECT_EQ(ERR_NAME_NOT_RESOLVED, cefengine::ErrorFromCurl(unresolved));
  cefengine::CurlFailure bad_certificate;
  bad_certificate.code = CURLE_PEER_FAILED_VERIFICATION;
  EXPECT_EQ(ERR_CERT_AUTHORITY_INVALID, cefengine::ErrorFromCurl(bad_certificate));
  cefengine::CurlFailure redirects;
  redirects.code = CURLE_TOO_MANY_REDIRECTS;
  EXPECT_EQ(ERR_TOO_MANY_REDIRECTS, cefengine::ErrorFromCurl(redirects));
}

TEST_F(URLRequestTest, CancelInsideACallbackCompletesOnceAsCanceled) {
  // The server would send five chunks. Only the first is delivered, since the cancel from inside
  // its callback also stops those still to come.
  Outcome outcome = Fetch(server_->Url("/_test/slow-chunked/5/100"), true);
  EXPECT_EQ(UR_CANCELED, outcome.status);
  EXPECT_EQ(ERR_ABORTED, outcome.error);
  EXPECT_EQ(1, outcome.chunks);
  EXPECT_EQ(1, outcome.completions);
}

TEST_F(URLRequestTest, FollowsRedirectsAndStreamsChunkedBodies) {
  WriteFile("target.txt", "arrived");
  Outcome redirected =
      Fetch(server_->Url("/_test/redirect?to=" + std::string("%2Ftarget.txt")));
  EXPECT_EQ(UR_SUCCESS, redirected.status);
  // The client sees only the final reply: the status and body are the target's, not those of the
  // redirect.
  EXPECT_EQ(200, redirected.http_status);
  EXPECT_EQ("arrived", redirected.body);

  Outcome chunked = Fetch(server_->Url("/_test/slow-chunked/3/20"));
  EXPECT_EQ(UR_SUCCESS, chunked.status);
  EXPECT_EQ("chunk 0\nchunk 1\nchunk 2\n", chunked.body);
  // A chunked reply announces no length, so the total stays unknown to the end.
  EXPECT_EQ(-1, chunked.last_total);
}

TEST_F(URLRequestTest, ReusesConnectionsAcrossRequests) {
  WriteFile("a.txt", "a");
  // Each fetch ends before the next begins, so the connection is idle and can be used again. Five
  // requests over one connection show that it was kept open.
  for (int i = 0; i < 5; ++i) {
    Outcome outcome = Fetch(server_->Url("/a.txt"));
    EXPECT_EQ("a", outcome.body) << outcome.status << " " << outcome.error << " " << outcome.http_status;
  }
  EXPECT_EQ(1u, server_->ConnectionCount());
}

TEST_F(URLRequestTest, SendsTheConfiguredUserAgent) {
  WriteFile("a.txt", "a");
  cefengine::SetNetworkUserAgent("TestAgent/1.0");
  Fetch(server_->Url("/a.txt"));
  // Cleared before the assertions, since a failing ASSERT leaves the test at once and the agent
  // would stay set for later tests.
  cefengine::SetNetworkUserAgent("");
  ASSERT_EQ(1u, server_->Requests().size());
  EXPECT_EQ("TestAgent/1.0", server_->Requests()[0].headers["user-agent"]);
  EXPECT_EQ("GET", server_->Requests()[0].method);
}

TEST_F(URLRequestTest, WhatTheClientHoldsPausesTheTransferUntilReleasedElsewhere) {
  // Four times the 8 MiB limit checked at the end, so a transfer that didn't pause could pile up
  // far more than the test allows.
  const size_t size = 32 * 1024 * 1024;
  CefRefPtr<HoldingClient> client = new HoldingClient();
  ASSERT_TRUE(threads_.RunAndWait(TID_IO, [&] {
    CefRefPtr<CefRequest> request = CefRequest::Create();
    request->SetURL(server_->Url("/_test/bytes/" + std::to_string(size)));
    CefURLRequest::Create(request, client.get(), nullptr);
  }));
  // Waits until 3 MiB are held. Letting go sooner could let the whole body through without the
  // client ever holding much.
  ASSERT_EQ(std::future_status::ready, client->heldEnough.wait_for(std::chrono::seconds(30)));
  // The transfer waits without holding up the IO thread, and without timing out.
  EXPECT_TRUE(threads_.Flush(TID_IO));
  // Released on this thread, the transfer goes on: the IO thread is woken for it.
  client->LetGo();
  ASSERT_EQ(std::future_status::ready, client->done.wait_for(std::chrono::seconds(30)));
  EXPECT_EQ(UR_SUCCESS, client->status_);
  // Compared inside EXPECT_TRUE so that a mismatch doesn't print two 32 MiB strings.
  EXPECT_TRUE(test::TestHttpServer::PatternBytes(0, size) == client->body_);
  // Far less than the body ever waited.
  EXPECT_LT(client->MostHeld(), size_t{8} * 1024 * 1024);
}

// Create is called directly on the test's thread, which has no task queue to bring callbacks back
// to, so it returns null. The missing file plays no part, as no request is started.
TEST_F(URLRequestTest, CreateRefusesAThreadWithoutTaskQueue) {
  CefRefPtr<CefRequest> request = CefRequest::Create();
  request->SetURL(server_->Url("/a.txt"));
  CefRefPtr<RecordingClient> client = new RecordingClient();
  EXPECT_FALSE(CefURLRequest::Create(request, client.get(), nullptr));
}

}  // namespace
