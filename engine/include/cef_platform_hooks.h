// The headless platform beneath the engine: the records that stand in for native windows, the
// application's presence on screen, the clipboard, the system's file dialogs and find-in-page.
// The platform layer acts on these as it would on the native objects; tests read them to see
// what the user would see, and answer what the user would answer.
#ifndef CEF_INCLUDE_CEF_PLATFORM_HOOKS_H_
#define CEF_INCLUDE_CEF_PLATFORM_HOOKS_H_

#include <functional>
#include <string>
#include <vector>

#include "include/cef_browser.h"
#include "include/internal/cef_types_browser.h"
#include "include/internal/cef_types_wrappers.h"

namespace cefengine {

// ---------------------------------------------------------------------------------------------
// Windows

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

// The native window of a browser: CefBrowserHost::GetWindowHandle() names it. Every method may
// be called on any thread; the platform layer calls them on the UI thread, where a window is
// also closed, so a pointer from FromHandle stays valid for the rest of a UI-thread task.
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
  // from now on (in CefSettings.window_frames_file; kept in memory only when that is empty).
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

// The open windows, by browser id.
std::vector<HeadlessWindowState> ListHeadlessWindows();
// False when the browser has no open window.
bool FindHeadlessWindow(int browser_id, HeadlessWindowState& state);

// ---------------------------------------------------------------------------------------------
// The application (the dock icon and menu bar of a desktop application)

void SetApplicationShown(bool shown);
bool IsApplicationShown();
// Brings the application in front of the others.
void ActivateApplication();
bool IsApplicationActive();

// What the application shell does for the user's quit and dock click (both reach it from the
// control channel on the UI thread). Unset, a quit ends the message loop and a dock click does
// nothing.
struct ApplicationDelegate {
  std::function<void()> terminate;
  std::function<void()> reopen;
};
void SetApplicationDelegate(ApplicationDelegate delegate);
ApplicationDelegate GetApplicationDelegate();

// ---------------------------------------------------------------------------------------------
// The clipboard: a file whose contents are the clipboard's text (CefSettings.clipboard_file in
// the browser process; renderers get the same file). Any thread, any process.

// Replaces the clipboard's text; false when it cannot be stored.
bool WriteClipboardText(const std::string& text);
// The clipboard's text; empty when there is none.
std::string ReadClipboardText();

// ---------------------------------------------------------------------------------------------
// File dialogs: a dialog of CefBrowserHost::RunFileDialog stays open until an answer arrives;
// answers given before a dialog opens wait for the next one.

struct FileDialogAnswer {
  bool cancelled = true;
  int selected_filter = 0;
  std::vector<std::string> paths;
};

struct FileDialogInfo {
  int browser_id = 0;
  int mode = 0;
  std::string title;
  std::string default_path;
  std::vector<std::string> filters;
  int selected_filter = 0;
};

// Answers the oldest open dialog, or the next one to open. Any thread; the dialog's callback
// runs later on the UI thread.
void AnswerNextFileDialog(const FileDialogAnswer& answer);
// The dialogs open now, oldest first.
std::vector<FileDialogInfo> ListOpenFileDialogs();

// ---------------------------------------------------------------------------------------------
// Find-in-page: headless windows have no text to search, so the engine records what it was
// asked (CefBrowserHost::Find and StopFinding) and reports no match.

struct FindRecord {
  // Number of Find calls so far.
  int requests = 0;
  int identifier = 0;
  std::string text;
  bool forward = false;
  bool match_case = false;
  bool find_next = false;
  // StopFinding was called after the last Find.
  bool stopped = false;
  bool selection_cleared = false;
};

// What the browser's find was last asked to do; an empty record for a null host.
FindRecord GetFindRecord(CefRefPtr<CefBrowserHost> host);

}  // namespace cefengine

#endif  // CEF_INCLUDE_CEF_PLATFORM_HOOKS_H_
