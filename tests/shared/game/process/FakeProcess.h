/*
 * Stands in for a real Java process so that a test decides when output arrives and when the game
 * exits. Code under test registers its handlers through TrackGameLog and OnClose; the test then
 * calls Output and Exit, which run those handlers directly. The three "works" switches make one
 * step refuse, with refusal as its error text, and have to be set before that step is called.
 */
#ifndef TESTS_SHARED_GAME_PROCESS_FAKEPROCESS_H_
#define TESTS_SHARED_GAME_PROCESS_FAKEPROCESS_H_

#include <functional>
#include <string>

#include "osx/io/Process.h"

// A game that the test drives: output and exit are delivered on the test's thread.
class FakeProcess : public Process {
 public:
  bool Start(std::string& error) override {
    // Counts attempts, so a refused start is included.
    ++starts;
    if (!startWorks) error = refusal;
    return startWorks;
  }
  bool OnClose(std::function<void(int)> handler, std::string& error) override {
    if (!onCloseWorks) {
      error = refusal;
      return false;
    }
    closeHandler = std::move(handler);
    return true;
  }
  bool TrackGameLog(std::string& error, std::function<void(std::string)> handler) override {
    if (!trackWorks) {
      error = refusal;
      return false;
    }
    outputHandler = std::move(handler);
    return true;
  }
  boost::filesystem::path GetExecutable() const override { return "/opt/runtime/bin/java"; }

  // The handler must be registered first: calling an empty std::function throws. The same holds
  // for Exit.
  void Output(const std::string& piece) { outputHandler(piece); }
  void Exit(int status) { closeHandler(status); }

  bool trackWorks = true;
  bool startWorks = true;
  bool onCloseWorks = true;
  std::string refusal = "refused by the platform";
  int starts = 0;
  std::function<void(std::string)> outputHandler;
  std::function<void(int)> closeHandler;
};

#endif  // TESTS_SHARED_GAME_PROCESS_FAKEPROCESS_H_
