/*
 * Runs the real download task against a local HTTP server and checks the number of requests, the
 * file left on disk, the log, the task's message and the outcome that gets queued. Each download
 * sits ahead of a task named "after" in a new queue, so the trace shows both whether the outcome
 * ran before the remaining work and whether the run went on at all. The progress reporter is
 * tested apart from this, with times passed in instead of waited for.
 */
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <boost/filesystem.hpp>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "TaskFixtures.h"
#include "shared/io/SHA1.h"
#include "startpad/tasks/DownloadProgress.h"
#include "support/http/TestHttpServer.h"

namespace {

namespace fs = boost::filesystem;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using test::ScriptedTask;

// The recording overrides don't use the platform, so a null one is enough where only the events
// matter.
struct RecordingWindowOnly : test::RecordingWindow {
  RecordingWindowOnly() : test::RecordingWindow(nullptr) {}
};

class DownloadFileTaskTest : public test::UpdateFlowTest {
 protected:
  DownloadFileTaskTest() : server(environment.temp().at("served")) {
    fs::create_directories(server.Root());
    server.Start();
  }
  // Stops the server while its folder still exists: members and the base with the temporary folder
  // are destroyed after this body.
  ~DownloadFileTaskTest() override { server.Stop(); }

  // The name becomes both a path below the server's root and part of the URL without escaping, so
  // it should be plain.
  std::string serve(const std::string& name, const std::string& bytes) {
    environment.temp().write("served/" + name, bytes);
    return server.Url("/" + name);
  }
  // Runs one download between two recorded tasks; answers what ran.
  std::vector<std::string> download(const std::string& url, int tries, const std::string& sha1) {
    auto download = factory.createDownloadFileTask(url, target, "Downloading runtime", tries, sha1,
                                                   success, failure);
    // Only the queue starts afresh. Trace, window events, log and request counts carry over from
    // an earlier download in the same test.
    freshRunner().addTask(download, nullptr);
    runner->addTask(std::make_shared<ScriptedTask>("after", trace, log, factory), nullptr);
    runner->runTasks();
    // Keeps the task alive after the run, so that its message can be read and the weak
    // receivedParent of an outcome can still be locked.
    downloaded = download;
    return trace;
  }

  test::TestHttpServer server;
  std::string target = environment.contents() + "/tmp/download.bin";
  std::vector<std::string> trace;
  // The outcome tasks hold references to the trace and are therefore declared after it.
  std::shared_ptr<ScriptedTask> success =
      std::make_shared<ScriptedTask>("success", trace, log, factory);
  std::shared_ptr<ScriptedTask> failure =
      std::make_shared<ScriptedTask>("failure", trace, log, factory);
  std::shared_ptr<Task> downloaded;
};

TEST_F(DownloadFileTaskTest, AVerifiedDownloadQueuesItsSuccessNext) {
  const std::string body = test::TestHttpServer::PatternBytes(0, 300 * 1000);
  const std::string url = serve("file.bin", body);
  EXPECT_THAT(download(url, 3, SHA1::from_string(body)), ElementsAre("success", "after"));
  EXPECT_EQ(body, test::ReadFileBytes(target));
  EXPECT_EQ(downloaded, success->receivedParent.lock());
  EXPECT_EQ(1u, server.CountRequests("/file.bin"));
  const std::vector<std::string> events = window.events();
  // Stops the test before begin() + 4 could pass the end of a shorter list.
  ASSERT_GE(events.size(), 4u);
  // Only the opening events are compared, because the progress reports that may follow depend on
  // timing.
  EXPECT_THAT(std::vector<std::string>(events.begin(), events.begin() + 4),
              ElementsAre("show", "text:Downloading runtime", "sub:", "busy:0"));
}

TEST_F(DownloadFileTaskTest, ADigestMismatchIsTriedAgainAndRemovesTheFile) {
  const std::string body = test::TestHttpServer::PatternBytes(0, 5000);
  const std::string url = serve("file.bin", body);
  const std::string upperCase = [&] {
    std::string digest = SHA1::from_string(body);
    for (char& c : digest)
      c = char(toupper(c));
    return digest;
  }();
  // An empty digest does not switch the check off, and the comparison respects case: the right
  // digest in capitals is a mismatch as well. Each value uses up all 3 tries, and the requests are
  // cleared so that the count starts from zero for the second.
  for (const std::string& expected : {std::string(), upperCase}) {
    SCOPED_TRACE(expected);
    trace.clear();
    server.ClearRequests();
    EXPECT_THAT(download(url, 3, expected), ElementsAre("failure", "after"));
    EXPECT_EQ(3u, server.CountRequests("/file.bin"));
    EXPECT_FALSE(fs::exists(target));
    EXPECT_EQ(downloaded, failure->receivedParent.lock());
    EXPECT_EQ("", downloaded->message) << "a digest mismatch leaves the message alone";
  }
}

TEST_F(DownloadFileTaskTest, ATextPageInPlaceOfTheFileIsDescribed) {
  // The 6 characters of the tag and 4994 of filler make 5000 bytes. The logged 4 kB is 5000 / 1024
  // = 4.88 cut to a whole number; counting 1000 bytes per kB would give 5. The quoted start of the
  // data is the first 10 characters.
  const std::string page = "<html>" + std::string(4994, 'x');
  const std::string url = serve("page.html", page);
  download(url, 1, std::string(40, '0'));
  const std::vector<std::string> expected = {
      "Hash of download was " + SHA1::from_string(page),
      "Hash expected was " + std::string(40, '0'),
      "We tried to download file to " + target,
      "Failed to download, hash mismatch",
      "Size of downloaded file: 4 kB",
      "Data of downloaded file starts width: \"<html>xxxx\" - Possibly bad proxy :("};
  EXPECT_THAT(logLines(), ::testing::IsSupersetOf(expected));

  // The hex escape ends before the P, which is no hex digit, so the data begins with one byte
  // above 127 followed by readable letters.
  const std::string binary = "\x89PNG rest of it";
  trace.clear();
  download(serve("binary.bin", binary), 1, std::string(40, '0'));
  EXPECT_THAT(logLines(), ::testing::Not(Contains(HasSubstr("PNG"))))
      << "bytes with the high bit set are not logged";
}

TEST_F(DownloadFileTaskTest, ServerErrorsFailEveryTry) {
  EXPECT_THAT(download(server.Url("/_test/status/404/Not%20Found"), 3, std::string(40, '0')),
              ElementsAre("failure", "after"));
  // Requests are counted under the path as sent, with %20 still encoded.
  EXPECT_EQ(3u, server.CountRequests("/_test/status/404/Not%20Found"));
  // A server error sets a message, unlike a digest mismatch, which leaves it empty.
  EXPECT_EQ("Failed to download", downloaded->message);
  EXPECT_FALSE(fs::exists(target));
}

TEST_F(DownloadFileTaskTest, NoTriesMeansNoRequest) {
  // The same file as the target, written by its path below the temporary folder. It is removed
  // although no request is made.
  environment.temp().write("Tessarion.app/Contents/tmp/download.bin", "stale");
  EXPECT_THAT(download(server.Url("/file.bin"), 0, ""), ElementsAre("failure", "after"));
  EXPECT_TRUE(server.Requests().empty());
  EXPECT_FALSE(fs::exists(target));
  // The label and the busy state are missing here, so they are set only once a try begins.
  EXPECT_THAT(window.events(), ElementsAre("show"));
}

TEST_F(DownloadFileTaskTest, ClosingTheWindowAbortsAndEndsTheRun) {
  const std::string stalled = "/_test/stall/1000";
  // Closing has to come from a second thread, since download() blocks this one until the run ends.
  // The wait gives up after 3000 rounds of 10 ms, about 30 seconds, and closes the window anyway
  // so that the thread can be joined.
  std::thread user([&] {
    // The request has reached the server, so the download's close handler is in place.
    for (int i = 0; i < 3000 && server.CountRequests(stalled) == 0; i++)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    window.close();
  });
  EXPECT_THAT(download(server.Url(stalled), 3, ""), ElementsAre()) << "nothing runs after an abort";
  user.join();
  // An abort is not tried again, although two of the 3 tries were left.
  EXPECT_EQ(1u, server.CountRequests(stalled));
  EXPECT_EQ("Aborted", downloaded->message);
  EXPECT_FALSE(fs::exists(target));
  window.close();  // no handler is left behind that reaches the finished request
}

TEST(DownloadProgressTest, ReportsAtMostOncePerInterval) {
  RecordingWindowOnly window;
  // Every time is derived from this one value, so the result does not depend on how fast the test
  // runs.
  const auto start = DownloadProgress::Clock::now();
  DownloadProgress progress(window, start);
  for (int call = 1; call <= 6; call++)
    progress.report(500000 * call, 3000000, start + std::chrono::milliseconds(50 * call));
  // The third call, at 150 ms, reports 1500000 of 3000000 bytes as 50 percent and 1.50 MB, with a
  // MB of 1000000 bytes. The calls at 200 and 250 ms are dropped, being 50 and 100 ms after that
  // update, and the one at 300 ms reports again.
  EXPECT_THAT(window.events(), ElementsAre("progress:50", "sub:1.50 / 3.00 MB", "progress:100",
                                           "sub:3.00 / 3.00 MB"))
      << "calls 50 ms apart, the first 50 ms after the start, update on every third";

  RecordingWindowOnly unknown;
  DownloadProgress withoutLength(unknown, start);
  // One second is well past the interval, so this single call reports. The share of 2500000 in
  // about 1.8e19 bytes comes out as 0 percent, and the odd total arises because floats of that
  // size in MB lie 2097152 apart.
  withoutLength.report(2500000, ~uint64_t(0), start + std::chrono::seconds(1));
  EXPECT_THAT(unknown.events(), ElementsAre("progress:0", "sub:2.50 / 18446744027136.00 MB"))
      << "an unknown length arrives as the largest value, in single precision";
}

}  // namespace
