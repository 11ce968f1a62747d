/*
 * Drives the requests that add, start and observe game instances against a real controller, with a
 * local HTTP server in the place of the remote stores. A test passes a JSON argument list to
 * `AddGameInstance` on the UI thread and reads the `game_callback` messages that reach the
 * recording browser. A refusal shows twice: as a `failed` message with error codes, and as a next
 * instance id that hasn't moved. An accepted request takes time to prepare, so those tests wait
 * for `ready`.
 */
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "DispatcherFixture.h"
#include "include/cef_task.h"
#include "include/wrapper/cef_closure_task.h"
#include "shared/ui/GameInstanceRequests.h"
#include "support/http/RemoteStores.h"

namespace uitest {
namespace {

// A well-formed library, placed beside bad ones to show that it neither adds an error nor saves
// the request.
const char kLibrary[] = R"({"name": "org.example:lib:1.0"})";

// The twelve arguments of a request for version 1.0, with |libraries| (a JSON array).
std::string Request(const std::string& libraries = "[]", int callbackId = 5) {
  // The callback id comes first because replies are addressed by it. `libraries` is pasted in as
  // the fifth argument without quotes, so it must be valid JSON by itself.
  return "[" + std::to_string(callbackId) +
         R"(, {"javaDir": "j", "gameDir": "game"}, {}, {"id": "1.0", "mainClass": "Main"}, )" +
         libraries + R"(, ["--demo"], ["-Xmx1G"], 500, false, false, "tag", {"user": "me"}])";
}

// Holds the server, the controller and the request handler for one test. They are built in that
// order and taken down in reverse, because the handler refers to the controller and the controller
// fetches from the server.
class GameInstanceRequestsTest : public RequestsTest {
 protected:
  void SetUp() override {
    RequestsTest::SetUp();
    storeDir_ = root_ / "store";
    // The jar and an empty `legacy` index are enough for version 1.0 to become ready without any
    // other download.
    WriteFile(storeDir_ / "versions/1.0/1.0.jar", "jar");
    WriteFile(storeDir_ / "indexes/legacy.json", R"({"objects": {}})");
    server_ = std::make_unique<test::TestHttpServer>(storeDir_);
    server_->Start();
    // Has to come before an instance is added, so that its downloads go to the local server.
    test::PointRemoteStoresAt(*server_);
    controller_ = GameController::Create(std::make_shared<QuietDelegate>(), workDir_);
    // The closures below keep this plain pointer, which doesn't hold the controller alive;
    // `TearDown` has to drain the queues before it frees the controller.
    GameController* controller = controller_.get();
    requests_ = std::make_unique<GameInstanceRequests>(
        *controller_, [controller](CefRefPtr<CefBrowser> browser, int id) {
          // The registration runs later on the IO thread, so a test sees its effect only after
          // flushing `TID_IO`.
          CefPostTask(TID_IO, std::function<void()>(
                                  [controller, browser, id] { controller->RegisterLogListener(id, browser); }));
        });
  }

  void TearDown() override {
    // Tasks still queued may use the plain controller pointer, so both queues are emptied before
    // anything is released.
    threads_->Flush(TID_IO);
    threads_->Flush(TID_UI);
    requests_.reset();
    controller_.reset();
    server_->Stop();
    RequestsTest::TearDown();
  }

  void Add(CefRefPtr<PageBrowser> browser, const std::string& json) {
    CefRefPtr<CefListValue> arguments = Arguments(json);
    OnUi([&] { requests_->AddGameInstance(browser, arguments); });
  }

  uint32_t NextId() {
    uint32_t id = 0;
    // The id is 0 on a new controller and 1 after one accepted request. Asking doesn't use it up:
    // the bad-library test asks first and then sees the next instance get that same id.
    OnUi([&] { id = controller_->NextInstanceId(); });
    return id;
  }

  // The "failed" callbacks' error codes, one vector per "failed".
  static std::vector<std::vector<std::string>> Failures(const PageBrowser& browser) {
    std::vector<std::vector<std::string>> failures;
    for (const auto& message : browser.MessagesNamed("game_callback")) {
      if (message.arguments->GetString(1).ToString() != "failed") continue;
      std::vector<std::string> codes;
      // A callback carries the callback id, the event's name and a list of the event's own
      // arguments. For `failed`, the first of those is the list of errors.
      CefRefPtr<CefListValue> errors = message.arguments->GetList(2)->GetList(0);
      for (size_t i = 0; i < errors->GetSize(); ++i) {
        codes.push_back(errors->GetDictionary(i)->GetString("error").ToString());
      }
      failures.push_back(codes);
    }
    return failures;
  }

  static bool WaitForReady(const PageBrowser& browser) {
    // Goes through the messages received so far, so a `ready` that came before the call counts
    // too. A `failed` message doesn't end the wait.
    return browser.WaitUntil([](const std::vector<RecordingBrowser::Message>& messages) {
      for (const auto& message : messages) {
        if (message.name == "game_callback" && message.arguments->GetString(1) == "ready") {
          return true;
        }
      }
      return false;
    });
  }

  fs::path storeDir_;
  std::unique_ptr<test::TestHttpServer> server_;
  std::shared_ptr<GameController> controller_;
  std::unique_ptr<GameInstanceRequests> requests_;
};

TEST_F(GameInstanceRequestsTest, GoodRequestAddsAnInstance) {
  CefRefPtr<PageBrowser> browser = new PageBrowser();
  // A name that is no coordinates adds neither a library nor an error.
  Add(browser, Request(R"([{"name": "nocoordinates:x"}])"));
  // The id moves as soon as the request is accepted, before `ready` has been waited for.
  EXPECT_EQ(NextId(), 1u);
  ASSERT_TRUE(WaitForReady(*browser));
  auto messages = browser->MessagesNamed("game_callback");
  EXPECT_EQ(messages[0].arguments->GetInt(0), 5);
  EXPECT_TRUE(Failures(*browser).empty());
}

TEST_F(GameInstanceRequestsTest, EveryBadLibraryIsReportedAndNothingIsAdded) {
  CefRefPtr<PageBrowser> refused = new PageBrowser();
  Add(refused, Request(std::string("[") + kLibrary + R"(, {"name": 1}, {"name": "a:b:1", "url": 3}])"));
  // One message with two codes, not two messages: reading goes on after the first bad library. The
  // numeric name and the numeric `url` give one code each, the good library none.
  EXPECT_EQ(Failures(*refused),
            (std::vector<std::vector<std::string>>{{"corrupt_version", "corrupt_version"}}));
  CefRefPtr<CefListValue> errors =
      refused->MessagesNamed("game_callback")[0].arguments->GetList(2)->GetList(0);
  // Errors keep the order of the libraries, and each one's details name the field that was wrong.
  EXPECT_NE(errors->GetDictionary(0)->GetString("details").ToString().find("name"),
            std::string::npos);
  EXPECT_NE(errors->GetDictionary(1)->GetString("details").ToString().find("url"),
            std::string::npos);
  EXPECT_EQ(refused->MessagesNamed("game_callback").size(), 1u);
  // The id that this request would have had goes to the next one.
  EXPECT_EQ(NextId(), 0u);
  CefRefPtr<PageBrowser> accepted = new PageBrowser();
  Add(accepted, Request());
  ASSERT_TRUE(WaitForReady(*accepted));
  EXPECT_EQ(accepted->MessagesNamed("game_callback")[0].arguments->GetList(2)->GetInt(0), 0);
}

TEST_F(GameInstanceRequestsTest, MalformedRequestsFailOnceAndAddNothing) {
  const std::string good = Request();
  // The first list has only the callback id, the next two have eleven and thirteen arguments
  // instead of twelve, and the others have twelve with one of the wrong kind. Each keeps the
  // integer 5 in front, so that the failure can be addressed to a callback.
  const std::vector<std::string> malformed = {
      "[5]",
      R"([5, {}, {}, {"id": "1.0"}, [], [], [], 500, false, false, null])",
      R"([5, {}, {}, {"id": "1.0"}, [], [], [], 500, false, false, null, {}, 0])",
      R"([5, [], {}, {"id": "1.0"}, [], [], [], 500, false, false, null, {}])",
      R"([5, {}, "x", {"id": "1.0"}, [], [], [], 500, false, false, null, {}])",
      R"([5, {}, {}, [{"id": "1.0"}], [], [], [], 500, false, false, null, {}])",
      R"([5, {}, {}, {"id": "1.0"}, {"0": {}}, [], [], 500, false, false, null, {}])",
      R"([5, {}, {}, {"id": "1.0"}, ["a:b:1"], [], [], 500, false, false, null, {}])",
      R"([5, {}, {}, {"id": "1.0"}, [[{}]], [], [], 500, false, false, null, {}])",
      R"([5, {}, {}, {"id": "1.0"}, [], "--demo", [], 500, false, false, null, {}])",
      R"([5, {}, {}, {"id": "1.0"}, [], [], {}, 500, false, false, null, {}])",
      R"([5, {}, {}, {"id": "1.0"}, [], [], [], 500.5, false, false, null, {}])",
      R"([5, {}, {}, {"id": "1.0"}, [], [], [], 500, 1, false, null, {}])",
      R"([5, {}, {}, {"id": "1.0"}, [], [], [], 500, false, "yes", null, {}])",
      R"([5, {}, {}, {"id": "1.0"}, [], [], [], 500, false, false, null, []])",
  };
  for (const std::string& json : malformed) {
    SCOPED_TRACE(json);
    CefRefPtr<PageBrowser> browser = new PageBrowser();
    Add(browser, json);
    // A list of the wrong shape gives a single `internal_error`, unlike a bad library in a
    // well-formed list, which gives `corrupt_version`.
    EXPECT_EQ(Failures(*browser), (std::vector<std::vector<std::string>>{{"internal_error"}}));
    auto messages = browser->MessagesNamed("game_callback");
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].arguments->GetInt(0), 5);
  }
  EXPECT_EQ(NextId(), 0u);
}

TEST_F(GameInstanceRequestsTest, ValuesOfThePageBecomeText) {
  CefRefPtr<CefValue> substitutions =
      Json(R"({"b": true, "i": 3, "d": 2.5, "s": "text", "n": null, "l": [1], "o": {"k": 1}})");
  auto texts = GameInstanceRequests::ReadSubstitutions(substitutions->GetDictionary());
  // Numbers look as `std::to_string` writes them, so 2.5 becomes `2.500000`. Null, lists and
  // objects keep their key with an empty text instead of vanishing.
  EXPECT_EQ(texts, (std::unordered_map<std::string, std::string>{
                       {"b", "true"}, {"i", "3"}, {"d", "2.500000"}, {"s", "text"},
                       {"n", ""}, {"l", ""}, {"o", ""}}));
  EXPECT_TRUE(GameInstanceRequests::ReadSubstitutions(CefDictionaryValue::Create()).empty());
  // Here even the number 4 becomes empty, unlike in substitutions. Unusable entries keep their
  // places, so `b` stays fourth.
  EXPECT_EQ(GameInstanceRequests::ReadCommandLine(Arguments(R"(["--a", 4, ["x"], "b"])")),
            (std::vector<std::string>{"--a", "", "", "b"}));
}

TEST_F(GameInstanceRequestsTest, UnknownIdsDoNothing) {
  CefRefPtr<PageBrowser> browser = new PageBrowser();
  OnUi([&] {
    // No instance was added, so neither 42 nor the negative id finds one; the calls must pass
    // without a crash or a message.
    requests_->StartGameInstance(42);
    requests_->RegisterLogListener(browser, 42);
    requests_->StartGameInstance(-1);
  });
  // A listener registration runs on the IO thread, so that queue is drained before the silence is
  // judged.
  threads_->Flush(TID_IO);
  OnUi([&] { requests_->ReinstanceGames(browser); });
  // The reinstancing window hears of the running instances: none.
  auto reinstance = browser->MessagesNamed("reinstance_callback");
  // The reply comes even when there are no instances to report.
  ASSERT_EQ(reinstance.size(), 1u);
  EXPECT_EQ(browser->MessagesNamed("game_callback").size(), 0u);
}

}  // namespace
}  // namespace uitest
