// When a launch may start: only after a preparation that ended with "ready", and again as soon
// as the page hears that a launch failed.
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../fixtures/InstanceFixture.h"
#include "../fixtures/TimedBrowser.h"

namespace instances_test {
namespace {

// A page that starts the instance again each time it hears "failed", a given number of times.
class RetryingBrowser : public RecordingBrowser {
 public:
  explicit RetryingBrowser(int retries) : retries_(retries) {}

  // Set after construction, because the page must exist before the callbacks and the starter that
  // report to it. The page then shares ownership of the starter until Forget.
  void SetStarter(std::shared_ptr<ClientStarter> starter) {
    std::lock_guard<std::mutex> lock(mutex_);
    starter_ = starter;
  }

  bool SendProcessMessage(CefProcessId target, CefRefPtr<CefProcessMessage> message) override {
    // Recorded before reacting, so this failure is already counted when the new launch sends its
    // own messages.
    RecordingBrowser::SendProcessMessage(target, message);
    CefRefPtr<CefListValue> arguments = message->GetArgumentList();
    if (message->GetName().ToString() != "game_callback" ||
        arguments->GetString(1).ToString() != "failed") {
      return true;
    }
    std::shared_ptr<ClientStarter> starter;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      // The limit ends the loop: with one retry, the first "failed" lowers the count to 0 and
      // starts again, and the second returns here.
      if (retries_ == 0) return true;
      --retries_;
      starter = starter_;
    }
    // Called without the lock, because a launch can send messages back into this method and
    // std::mutex can't be locked twice by one thread. The local copy keeps the starter alive
    // meanwhile.
    boost::future<GameStarter::LaunchResult> launch = starter->Start();
    std::lock_guard<std::mutex> lock(mutex_);
    launches_.push_back(std::move(launch));
    return true;
  }

  // Drops the page's share of the starter, which would otherwise keep both alive if the starter's
  // callbacks hold the page.
  void Forget() {
    std::lock_guard<std::mutex> lock(mutex_);
    starter_.reset();
  }

 private:
  // Guards the three fields below, since messages may arrive on a thread other than the test's.
  std::mutex mutex_;
  int retries_;
  std::shared_ptr<ClientStarter> starter_;
  std::vector<boost::future<GameStarter::LaunchResult>> launches_;
};

class RelaunchTest : public InstanceTest {
 protected:
  // Every line the instance logged so far.
  std::vector<std::string> Lines(const std::shared_ptr<GameCallbacks>& callbacks) {
    CefRefPtr<RecordingBrowser> listener = new RecordingBrowser();
    // The listener must be attached before the queue is flushed to receive the lines, and it is
    // removed afterwards so that it hears nothing more.
    callbacks->SetLogListener(listener);
    callbacks->ProcessLogMessages();
    callbacks->RemoveBrowser(listener);
    return LogMessages(listener->Messages());
  }
};

bool Contains(const std::vector<std::string>& lines, const std::string& line) {
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

TEST_F(RelaunchTest, AStartBeforeReadyOrAfterAFailedPreparationIsIgnored) {
  std::shared_ptr<ClientStarter> unprepared =
      MakeBareStarter({}, AssetIndex::Create("legacy", nullptr));
  boost::future<GameStarter::LaunchResult> early = unprepared->Start();
  // A refused start answers at once. Checking this first keeps get() from blocking.
  ASSERT_TRUE(early.is_ready());
  EXPECT_FALSE(early.get().first);

  // No asset index is served: the preparation fails.
  std::shared_ptr<ClientStarter> failed = MakeBareStarter({}, AssetIndex::Create("missing", nullptr));
  failed->Prepare();
  ASSERT_EQ(CountCallbacks(*browser_, "failed"), 1u);
  boost::future<GameStarter::LaunchResult> late = failed->Start();
  ASSERT_TRUE(late.is_ready());
  EXPECT_FALSE(late.get().first);

  std::vector<std::string> lines = Lines(callbacks_);
  // One line from each of the two starters, which share callbacks_.
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "Instance isn't prepared, ignoring start"), 2);
  EXPECT_FALSE(Contains(lines, "Starting!"));
  // Still the one failure from the preparation: an ignored start does not report another.
  EXPECT_EQ(CountCallbacks(*browser_, "failed"), 1u);
  EXPECT_EQ(server_->CountRequests("/versions/1.0/1.0.jar"), 0u);
}

TEST_F(RelaunchTest, APageThatStartsAgainOnFailedGetsANewLaunch) {
  // An index without objects lets the preparation reach "ready" with no assets to fetch.
  Serve("indexes/legacy.json", R"({"objects": {}})");
  CefRefPtr<RetryingBrowser> page = new RetryingBrowser(1);
  auto callbacks = std::make_shared<GameCallbacks>(7, page, false, "1.0", CefValue::Create());
  // Replaced before the starter is made, so that the starter reports to this page.
  callbacks_ = callbacks;
  // The client jar comes from a port where nobody listens, so every launch fails downloading.
  std::shared_ptr<ClientStarter> starter =
      MakeBareStarter({}, AssetIndex::Create("legacy", nullptr));
  page->SetStarter(starter);
  starter->Prepare();
  ASSERT_EQ(CountCallbacks(*page, "ready"), 1u);

  boost::future<GameStarter::LaunchResult> first = starter->Start();
  // Two failures are the launch made by the test and the one made by the page from inside the
  // first "failed".
  ASSERT_TRUE(page->WaitUntil([](const std::vector<RecordingBrowser::Message>& messages) {
    size_t failed = 0;
    for (const RecordingBrowser::Message& message : messages) {
      if (message.name == "game_callback" && message.arguments->GetString(1).ToString() == "failed")
        ++failed;
    }
    return failed >= 2;
  })) << "the second start was dropped";
  EXPECT_FALSE(first.get().first);
  std::vector<std::string> lines = Lines(callbacks);
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "Starting!"), 2);
  // This line would appear if "failed" were sent while the first launch still counted as running.
  EXPECT_FALSE(Contains(lines, "Launch already running, ignoring start"));
  EXPECT_EQ(FailedCodes(*page, 1), std::vector<std::string>{"failed_to_download"});
  page->Forget();
}

}  // namespace
}  // namespace instances_test
