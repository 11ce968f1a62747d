#ifndef SHARED_GAME_GAMECONTROLLERDELEGATE_H_
#define SHARED_GAME_GAMECONTROLLERDELEGATE_H_

#include <memory>

class Analytics;

// What the game controller needs of the browser host that owns it. The host keeps itself
// alive for as long as the controller holds this.
class GameControllerDelegate {
 public:
  virtual ~GameControllerDelegate() = default;

  // UI thread. Shows the application while a window is open; otherwise quits when
  // GameController::CanClose allows it, or hides the application.
  virtual void CheckApplicationClose() = 0;
  // UI thread. Opens the launcher window, or brings the open one to the front.
  virtual void CreateLauncherBrowser() = 0;
  // The analytics state shared with each starting game; never empty.
  virtual std::shared_ptr<Analytics> GetAnalytics() = 0;
};

#endif  // SHARED_GAME_GAMECONTROLLERDELEGATE_H_
