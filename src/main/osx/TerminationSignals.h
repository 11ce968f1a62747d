#ifndef MAIN_OSX_TERMINATIONSIGNALS_H_
#define MAIN_OSX_TERMINATIONSIGNALS_H_

#include <csignal>
#include <functional>
#include <thread>

// While it lives, SIGTERM and SIGINT no longer end the process: each one calls |onSignal| on a
// thread of this object's own (a signal handler can do nothing more than wake it). The
// handlers that were there before come back on destruction.
class TerminationSignals {
 public:
  explicit TerminationSignals(std::function<void()> onSignal);
  ~TerminationSignals();

  TerminationSignals(const TerminationSignals&) = delete;
  TerminationSignals& operator=(const TerminationSignals&) = delete;

  // False when the handlers could not be installed; the signals then keep their old action.
  bool Installed() const { return installed; }

 private:
  void Watch();

  std::function<void()> onSignal;
  struct sigaction previousTerm {};
  struct sigaction previousInt {};
  bool installed = false;
  std::thread watcher;
};

#endif  // MAIN_OSX_TERMINATIONSIGNALS_H_
