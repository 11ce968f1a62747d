#ifndef SHARED_GAME_GAMESTARTER_H_
#define SHARED_GAME_GAMESTARTER_H_

#include <memory>
#include <utility>

#include <boost/thread/future.hpp>

#include "include/cef_browser.h"

class GameCallbacks;
class Process;

// The starter of one added game instance, as the game controller holds it.
class GameStarter {
 public:
  // The instance's callbacks and its game process; both empty when the launch stopped before
  // the game process was made.
  using LaunchResult = std::pair<std::shared_ptr<GameCallbacks>, std::shared_ptr<Process>>;

  virtual ~GameStarter() = default;

  // Checks the instance's files; ends with "ready" or "failed".
  virtual void Prepare() = 0;
  // Runs the launch on a thread of its own and returns at once.
  virtual boost::future<LaunchResult> Start() = 0;
  virtual void OnBrowserClosed(CefRefPtr<CefBrowser> browser) = 0;
  virtual void SetLogListener(CefRefPtr<CefBrowser> browser) = 0;
};

#endif  // SHARED_GAME_GAMESTARTER_H_
