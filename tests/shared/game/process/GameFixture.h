#ifndef TESTS_SHARED_GAME_PROCESS_GAMEFIXTURE_H_
#define TESTS_SHARED_GAME_PROCESS_GAMEFIXTURE_H_

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <boost/filesystem/path.hpp>
#include <gtest/gtest.h>

#include "shared/game/GameCallbacks.h"
#include "support/game/RecordingBrowser.h"
#include "FakeProcess.h"

// One log entry as the page receives it.
struct PageEntry {
  int64_t time;
  std::string source;
  std::string level;
  std::string thread;
  std::string message;
  std::string logger;
};

std::vector<PageEntry> LogEntriesSentTo(const RecordingBrowser& window);
// The names of the "game_callback" notifications a window received, in order.
std::vector<std::string> CallbackNames(const RecordingBrowser& window);

// An instance of version "1.12" with page id 11 and instance id 3, playing a FakeProcess.
class GameFixture : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  void Play(bool xml = false);
  // Every entry that reached the log window so far, flushing the queue first.
  std::vector<PageEntry> Flush();
  std::vector<RecordingBrowser::Message> Callbacks(const std::string& name) const;

  struct Close {
    CefRefPtr<CefDictionaryValue> crashInfo;
    bool reopen;
  };

  boost::filesystem::path dir;
  bool reopenAfterClose = false;
  CefRefPtr<RecordingBrowser> page = new RecordingBrowser;
  CefRefPtr<RecordingBrowser> logWindow = new RecordingBrowser;
  std::shared_ptr<GameCallbacks> callbacks;
  std::shared_ptr<FakeProcess> process = std::make_shared<FakeProcess>();
  std::shared_ptr<Analytics> analytics = std::make_shared<Analytics>();
  std::vector<Close> closes;
  bool listening = false;
};

#endif  // TESTS_SHARED_GAME_PROCESS_GAMEFIXTURE_H_
