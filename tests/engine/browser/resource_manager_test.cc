// The resource manager on its own: provider order, answers from any thread, dropped and
// stopped requests, the default URL filter and MIME resolver, the directory provider.
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <thread>

#include "include/cef_stream.h"
#include "include/wrapper/cef_resource_manager.h"
#include "include/wrapper/cef_stream_resource_handler.h"
#include "src/net/request_impl.h"
#include "include/test/cef_test_support.h"

namespace {

// What the manager told the loader, once.
class RecordingCallback : public CefRequestCallback {
 public:
  // The count goes up on each call instead of setting a flag, so a test can tell one answer from
  // two. The lock is needed because a provider may answer from threads of its own while the test
  // thread waits or reads.
  void Continue(bool allow) override {
    std::lock_guard<std::mutex> guard(lock_);
    ++calls_;
    allowed_ = allow;
    changed_.notify_all();
  }
  void Cancel() override { Continue(false); }

  // The predicate looks at the count, so an answer that came before the wait began returns true at
  // once, and a spurious wake-up goes back to waiting. After 20 seconds without an answer it
  // returns false, which fails the test instead of hanging it.
  bool WaitForAnswer() {
    std::unique_lock<std::mutex> guard(lock_);
    return changed_.wait_for(guard, std::chrono::seconds(20), [this] { return calls_ > 0; });
  }
  int calls() {
    std::lock_guard<std::mutex> guard(lock_);
    return calls_;
  }

 private:
  std::mutex lock_;
  std::condition_variable changed_;
  int calls_ = 0;
  bool allowed_ = false;
  IMPLEMENT_REFCOUNTING(RecordingCallback);
};

// Two of these return true without supplying a handler: kStop ends the request explicitly, while
// kDrop neither answers nor stops it and just lets its reference go.
enum class Action { kDecline, kAnswer, kAnswerTwiceFromThreads, kDrop, kStop };

// Plays out one fixed action per request and logs that it was asked. The vectors stay owned by the
// test, which must keep them alive for as long as requests can reach the provider.
class ScriptedProvider : public CefResourceManager::Provider {
 public:
  ScriptedProvider(std::string name, Action action, std::vector<std::string>* asked,
                   std::vector<std::string>* urls = nullptr)
      : name_(std::move(name)), action_(action), asked_(asked), urls_(urls) {}

  bool OnRequest(scoped_refptr<CefResourceManager::Request> request) override {
    asked_->push_back(name_);
    // Two entries are added per request, the URL as the manager hands it over and then the MIME
    // type its resolver gives for that URL, so the expected list reads in pairs.
    if (urls_) {
      urls_->push_back(request->url());
      urls_->push_back(request->mime_type_resolver().Run(request->url()));
    }
    switch (action_) {
      case Action::kDecline:
        return false;
      case Action::kAnswer:
        request->Continue(Handler());
        return true;
      // Each thread captures its own counted reference to the request, so neither depends on the
      // other finishing first. Both are joined before the return, so both answers have been given
      // by the time the manager learns that the request was taken.
      case Action::kAnswerTwiceFromThreads: {
        std::thread one([request] { request->Continue(Handler()); });
        std::thread two([request] { request->Continue(Handler()); });
        one.join();
        two.join();
        return true;
      }
      // Returning true claims the request, but nothing is called on it. The parameter's reference
      // ends with this call, and the manager is expected to move on to the next provider.
      case Action::kDrop:
        return true;
      case Action::kStop:
        request->Stop();
        return true;
    }
    return false;
  }

  // The array is static so its bytes outlive the stream reader built on them, and non-const
  // because CreateForData takes a plain pointer. Length 4 leaves out the terminating zero.
  static CefRefPtr<CefResourceHandler> Handler() {
    static char body[] = "body";
    return new CefStreamResourceHandler("text/plain", CefStreamReader::CreateForData(body, 4));
  }

 private:
  const std::string name_;
  const Action action_;
  std::vector<std::string>* asked_;
  std::vector<std::string>* urls_;
};

class ResourceManagerTest : public ::testing::Test {
 protected:
  void SetUp() override { manager_ = new CefResourceManager(); }
  void TearDown() override {
    // The manager dies on the IO thread.
    threads_.RunAndWait(TID_IO, [this] { manager_ = nullptr; });
  }

  // Runs one request through the manager; returns its handler (null when none).
  CefRefPtr<CefResourceHandler> Load(const std::string& url, cef_return_value_t* answer = nullptr) {
    CefRefPtr<cefengine::RequestImpl> request = new cefengine::RequestImpl();
    request->SetURL(url);
    request->MarkSent();
    // A new callback is made for each load, so calls() in a test counts answers to the latest
    // request only.
    callback_ = new RecordingCallback();
    cef_return_value_t result = RV_CANCEL;
    // The lambda captures locals by reference, which holds up because RunAndWait blocks until it
    // has finished.
    EXPECT_TRUE(threads_.RunAndWait(TID_IO, [&] {
      result = manager_->OnBeforeResourceLoad(nullptr, nullptr, request.get(), callback_.get());
    }));
    if (answer) *answer = result;
    // Only an asynchronous result promises a later call to the callback. The handler must not be
    // fetched before that answer, since the providers may still be deciding; with RV_CONTINUE
    // there is nothing to wait for.
    if (result == RV_CONTINUE_ASYNC) {
      EXPECT_TRUE(callback_->WaitForAnswer());
    }
    CefRefPtr<CefResourceHandler> handler;
    EXPECT_TRUE(threads_.RunAndWait(
        TID_IO, [&] { handler = manager_->GetResourceHandler(nullptr, nullptr, request.get()); }));
    return handler;
  }

  void Flush() { threads_.Flush(TID_IO); }

  cefengine::ScopedTestEngineThreads threads_;
  CefRefPtr<CefResourceManager> manager_;
  CefRefPtr<RecordingCallback> callback_;
  // Names pile up over several loads within one test, so a test that checks the list after a
  // second load clears it in between.
  std::vector<std::string> asked_;
};

}  // namespace

// Lower numbers go first, so b1 leads although it was added second. a5 and c5 share order 5 and
// keep their insertion order. c5 answers, so d9 is not reached.
TEST_F(ResourceManagerTest, ProvidersAreAskedByOrderThenByInsertion) {
  manager_->AddProvider(new ScriptedProvider("a5", Action::kDecline, &asked_), 5, "");
  manager_->AddProvider(new ScriptedProvider("b1", Action::kDecline, &asked_), 1, "");
  manager_->AddProvider(new ScriptedProvider("c5", Action::kAnswer, &asked_), 5, "");
  manager_->AddProvider(new ScriptedProvider("d9", Action::kAnswer, &asked_), 9, "");
  EXPECT_TRUE(Load("korvan://launcher/x"));
  EXPECT_EQ((std::vector<std::string>{"b1", "a5", "c5"}), asked_);
  EXPECT_EQ(1, callback_->calls());
}

TEST_F(ResourceManagerTest, OnlyTheFirstAnswerFromAnyThreadCounts) {
  manager_->AddProvider(new ScriptedProvider("racer", Action::kAnswerTwiceFromThreads, &asked_),
                        0, "");
  manager_->AddProvider(new ScriptedProvider("after", Action::kAnswer, &asked_), 1, "");
  EXPECT_TRUE(Load("korvan://launcher/x"));
  // Lets work that the losing answer may have queued on the IO thread run before the count is
  // read; otherwise a second call could slip in after the check.
  Flush();
  EXPECT_EQ(1, callback_->calls());
  EXPECT_EQ((std::vector<std::string>{"racer"}), asked_);
}

TEST_F(ResourceManagerTest, DroppedRequestGoesOnAndStoppedRequestEndsWithNone) {
  manager_->AddProvider(new ScriptedProvider("dropper", Action::kDrop, &asked_), 0, "drop");
  manager_->AddProvider(new ScriptedProvider("answer", Action::kAnswer, &asked_), 1, "");
  EXPECT_TRUE(Load("korvan://launcher/x"));
  EXPECT_EQ((std::vector<std::string>{"dropper", "answer"}), asked_);

  asked_.clear();
  // Removal goes by the identifier given to AddProvider. The "answer" provider stays registered at
  // order 1, so the stopper at order 0 has something to cut off.
  manager_->RemoveProviders("drop");
  manager_->AddProvider(new ScriptedProvider("stopper", Action::kStop, &asked_), 0, "");
  EXPECT_FALSE(Load("korvan://launcher/x"));
  EXPECT_EQ((std::vector<std::string>{"stopper"}), asked_);
  // Stopping still answers the loader once; it yields no handler, but the request is not left
  // hanging.
  EXPECT_EQ(1, callback_->calls());
}

// Covers an empty manager and one whose sole provider declines on the spot. Both must give
// RV_CONTINUE and not the asynchronous result, as no answer is pending.
TEST_F(ResourceManagerTest, WithoutProvidersTheRequestContinuesAtOnce) {
  cef_return_value_t answer;
  EXPECT_FALSE(Load("korvan://launcher/x", &answer));
  EXPECT_EQ(RV_CONTINUE, answer);
  manager_->AddProvider(new ScriptedProvider("decline", Action::kDecline, &asked_), 0, "");
  EXPECT_FALSE(Load("korvan://launcher/x", &answer));
  EXPECT_EQ(RV_CONTINUE, answer);
}

TEST_F(ResourceManagerTest, DefaultFilterAndMimeResolver) {
  std::vector<std::string> urls;
  manager_->AddProvider(new ScriptedProvider("look", Action::kDecline, &asked_, &urls), 0, "");
  Load("korvan://launcher/style.css?v=1#top");
  Load("korvan://launcher/folder/");
  // The query and fragment are cut before the provider sees the URL, so "style.css?v=1#top"
  // arrives as "style.css" and its extension gives text/css. The folder URL has no extension and
  // resolves to text/html.
  EXPECT_EQ((std::vector<std::string>{"korvan://launcher/style.css", "text/css",
                                      "korvan://launcher/folder/", "text/html"}),
            urls);
}

TEST_F(ResourceManagerTest, DirectoryProviderServesFilesAndNothingOutside) {
  // mkdtemp writes the chosen name over the X characters, so the pattern has to be a writable
  // array and not a pointer to a literal.
  char pattern[] = "/tmp/resource-manager-XXXXXX";
  std::string folder = mkdtemp(pattern);
  std::filesystem::create_directories(folder + "/root");
  std::ofstream(folder + "/root/page.html") << "page";
  // This file sits beside the served root, so joining "../secret.txt" to the root would name a
  // file that exists. Each temporary stream closes at the end of its statement, which puts the
  // text on disk before the first load.
  std::ofstream(folder + "/secret.txt") << "secret";
  manager_->AddDirectoryProvider("korvan://files/", folder + "/root", 0, "");
  EXPECT_TRUE(Load("korvan://files/page.html"));
  EXPECT_FALSE(Load("korvan://files/../secret.txt"));
  EXPECT_FALSE(Load("korvan://files/missing.html"));
  // The checks above are EXPECT and not ASSERT, so a failed one still lets the folder be removed.
  std::filesystem::remove_all(folder);
}
