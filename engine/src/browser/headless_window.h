// The headless stand-in of native windows and of the application's presence on screen.
// A browser's CefBrowserHost::GetWindowHandle() names its HeadlessWindow; the platform layer
// acts on it as it would on a native window.
#ifndef CEF_SRC_BROWSER_HEADLESS_WINDOW_H_
#define CEF_SRC_BROWSER_HEADLESS_WINDOW_H_

#include <functional>
#include <string>
#include <vector>

#include "include/internal/cef_types_browser.h"
#include "include/internal/cef_types_wrappers.h"

namespace cefengine {

struct HeadlessWindowState {
  int browser_id = 0;
  CefRect frame;
  std::string title;
  bool shown = false;
  bool key = false;
  // Order from the front: 0 is the front window.
  int z_order = 0;
  std::string frame_autosave_name;
  std::string url;
};

// Every method may be called on any thread; the platform layer calls them on the UI thread.
class HeadlessWindow {
 public:
  // The record behind a handle of GetWindowHandle(); null for an unknown or closed window.
  static HeadlessWindow* FromHandle(CefWindowHandle handle);

  // Screen size of the headless display.
  static CefRect ScreenFrame();

  int browser_id() const { return browser_id_; }

  CefRect GetFrame() const;
  void SetFrame(const CefRect& frame);
  // Moves the window to the middle of the screen, keeping its size.
  void Center();
  std::string GetTitle() const;
  void SetTitle(const std::string& title);
  // Restores the frame saved under |name|, when there is one, and saves the frame under it
  // from now on.
  void SetFrameAutosaveName(const std::string& name);
  std::string GetFrameAutosaveName() const;
  // Shows the window as the key window in front of all others.
  void MakeKeyAndOrderFront();
  bool IsKey() const;
  bool IsVisible() const;

 private:
  friend class HeadlessWindowRegistry;
  explicit HeadlessWindow(int browser_id) : browser_id_(browser_id) {}

  const int browser_id_;
};

// The engine's side of the window records: made with a browser, gone with it.
class HeadlessWindowRegistry {
 public:
  static CefWindowHandle Open(int browser_id, const CefWindowInfo& info);
  static void Close(CefWindowHandle handle);
  static void SetUrl(CefWindowHandle handle, const std::string& url);
  static std::vector<HeadlessWindowState> List();
  static bool Find(int browser_id, HeadlessWindowState& state);
};

// The application's presence (the dock icon and menu bar of a desktop application).
void SetApplicationShown(bool shown);
bool IsApplicationShown();
// Brings the application in front of the others.
void ActivateApplication();
bool IsApplicationActive();

// What the application shell does for the user's quit and dock-click, reached from the
// control channel. Unset, a quit ends the message loop and a dock click does nothing.
struct ApplicationDelegate {
  std::function<void()> terminate;
  std::function<void()> reopen;
};
void SetApplicationDelegate(ApplicationDelegate delegate);
ApplicationDelegate GetApplicationDelegate();

// Where window frames persist between runs: $TESSARION_WINDOW_FRAMES_FILE, else
// "tessarion/window-frames" under $XDG_CONFIG_HOME (or ~/.config).
std::string WindowFramesFilePath();

}  // namespace cefengine

#endif  // CEF_SRC_BROWSER_HEADLESS_WINDOW_H_
