#ifndef MAIN_OSX_MAINOSX_H_
#define MAIN_OSX_MAINOSX_H_

#include <functional>
#include <memory>

class SimpleAppDelegate;

// The desktop application object of the launcher's process. It never ends the process itself:
// a request to terminate becomes a close of every window, and the process ends only when the
// close check quits the message loop.
class SimpleApplication {
 public:
  static SimpleApplication& SharedApplication();

  bool IsHandlingSendEvent() const { return handlingSendEvent_; }
  void SetHandlingSendEvent(bool handlingSendEvent) { handlingSendEvent_ = handlingSendEvent; }
  // Main thread. Dispatches one user event; the engine asks whether one is being dispatched.
  void SendEvent(const std::function<void()>& event);

  // Main thread: the user quits (the control channel's "quit", SIGTERM, SIGINT).
  void Terminate();
  // Main thread: the user clicks the dock icon (the control channel's "reopen").
  void Reopen();

  // Main thread. Null takes the delegate away.
  void SetDelegate(std::shared_ptr<SimpleAppDelegate> delegate) { delegate_ = std::move(delegate); }

 private:
  SimpleApplication() = default;

  bool handlingSendEvent_ = false;
  std::shared_ptr<SimpleAppDelegate> delegate_;
};

// The application's delegate: answers quit and reopen once the message loop runs.
class SimpleAppDelegate : public std::enable_shared_from_this<SimpleAppDelegate> {
 public:
  // Main thread, inside the message loop: makes this the application's delegate.
  void CreateApplication();
  void TryToTerminateApplication();
  // Always false: opening or raising the launcher window is all a dock click does.
  bool ApplicationShouldHandleReopen(bool hasVisibleWindows);
};

#endif  // MAIN_OSX_MAINOSX_H_
