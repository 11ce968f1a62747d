/*
 * Builds a GameCallbacks around a recording page, a fake process and an Analytics, and turns the
 * recorded messages back into plain values. SetUp creates the callbacks, Play takes them from
 * ready to playing, and the process then drives output and exit. What the page and the log window
 * heard is read back with Callbacks, CallbackNames and Flush, while closes collects the calls of
 * the close callback.
 */
#include "GameFixture.h"

#include <boost/filesystem/operations.hpp>

#include "include/test/cef_test_support.h"

std::vector<PageEntry> LogEntriesSentTo(const RecordingBrowser& window) {
  std::vector<PageEntry> entries;
  for (const RecordingBrowser::Message& message : window.MessagesNamed("game_instance_log")) {
    // Starts at 1 because the entries follow a leading argument that is not an entry.
    for (size_t i = 1; i < message.arguments->GetSize(); ++i) {
      CefRefPtr<CefListValue> entry = message.arguments->GetList(i);
      // The time travels as text, since a list's integers have 32 bits; std::stoll throws if the
      // text isn't a number.
      entries.push_back({std::stoll(entry->GetString(0).ToString()),
                         entry->GetString(1).ToString(), entry->GetString(2).ToString(),
                         entry->GetString(3).ToString(), entry->GetString(4).ToString(),
                         entry->GetString(5).ToString()});
    }
  }
  return entries;
}

std::vector<std::string> CallbackNames(const RecordingBrowser& window) {
  std::vector<std::string> names;
  for (const RecordingBrowser::Message& message : window.MessagesNamed("game_callback"))
    names.push_back(message.arguments->GetString(1).ToString());
  return names;
}

void GameFixture::SetUp() {
  // Every game line also goes to the engine log; only warnings and errors matter here.
  cefengine::InitLogging("", LOGSEVERITY_WARNING);
  dir = boost::filesystem::temp_directory_path() /
        boost::filesystem::unique_path("game-%%%%-%%%%");
  boost::filesystem::create_directories(dir);
  // Off by default, so that ordinary tests don't start a heartbeat. A test that wants one enables
  // it before Play.
  analytics->enabled = false;
  // reopenAfterClose is read here, so changing it later has no effect on these callbacks.
  callbacks = std::make_shared<GameCallbacks>(11, page, reopenAfterClose, "1.12",
                                              CefValue::Create());
}

void GameFixture::TearDown() {
  callbacks.reset();
  // Repeating events refer to their Analytics, which must outlive them (as the client handler's
  // does): a heartbeat's last timer may still run on its own thread after the test.
  static std::vector<std::shared_ptr<Analytics>>* outliving =
      new std::vector<std::shared_ptr<Analytics>>();
  // The vector is allocated and not freed, so its entries aren't destroyed at program exit either,
  // when a timer thread might still be running.
  outliving->push_back(analytics);
  boost::filesystem::remove_all(dir);
  cefengine::InitLogging("", LOGSEVERITY_DEFAULT);
}

void GameFixture::Play(bool xml) {
  // XML mode is chosen before OnPlaying attaches the process, so the first output is already read
  // that way.
  if (xml) callbacks->SetXMLLogging();
  // Gives the callbacks instance id 3, which later notifications carry.
  callbacks->OnReady(3, 0, 0);
  callbacks->OnPlaying(process, analytics,
                       [this](CefRefPtr<CefDictionaryValue> crashInfo, bool reopen) {
                         closes.push_back({crashInfo, reopen});
                       });
}

std::vector<PageEntry> GameFixture::Flush() {
  // The log window is attached on the first flush, so a test can queue entries beforehand. Later
  // calls return the earlier entries again along with the new ones.
  if (!listening) {
    callbacks->SetLogListener(logWindow);
    listening = true;
  }
  callbacks->ProcessLogMessages();
  return LogEntriesSentTo(*logWindow);
}

std::vector<RecordingBrowser::Message> GameFixture::Callbacks(const std::string& name) const {
  std::vector<RecordingBrowser::Message> found;
  for (const RecordingBrowser::Message& message : page->MessagesNamed("game_callback")) {
    if (message.arguments->GetString(1).ToString() == name) found.push_back(message);
  }
  return found;
}
