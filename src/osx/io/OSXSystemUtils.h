// The launcher's layer over the desktop it runs on: the operating system's identity, the
// clipboard, opening folders and text files, the application's presence, the placement of
// launcher windows and the launcher framework's resources. Stateless free functions.
#ifndef OSX_IO_OSXSYSTEMUTILS_H_
#define OSX_IO_OSXSYSTEMUTILS_H_

#include <string>

#include <boost/filesystem/path.hpp>
#include <boost/system/error_code.hpp>

#include "include/cef_browser.h"
#include "include/cef_values.h"
#include "osx/io/LastErrorCode.h"
#include "osx/io/LauncherWindowType.h"

// Operating-system information.
std::string GetOSVersion();
std::string GetOSArchitecture();
// The user's preferred languages, "language-COUNTRY" each, in the user's order.
CefRefPtr<CefListValue> GetOSLanguages();
bool SystemSupportsDialogs();
bool SystemSupportsClipboard();
// 0 ("restart") or 1 ("manual") as the system information reports it.
int GetLauncherUpdateMethod();

// Desktop actions.
bool SetClipboardText(const CefString& text);
// Opens an existing folder, or an existing regular file, with the desktop's opener; false
// (and an error line) otherwise.
bool OpenDirectory(boost::filesystem::path path);
bool OpenTextFile(boost::filesystem::path path);
// Hands |url| to the desktop's opener, as one argument; false (and an error line) when the
// opener fails. The caller decides which URLs may leave the launcher.
bool OpenURL(const std::string& url);
// UI thread: the application leaves the desktop but keeps running, and comes back.
void HideApplication();
void ShowApplication();

// Launcher windows, UI thread.
std::string WindowTypeToString(LauncherWindowType type);
// Centres a new window and keeps its frame under "TessarionLauncher_" + the type's text.
void OnWindowLoaded(CefRefPtr<CefBrowserHost> host, LauncherWindowType type);
void BringWindowToFront(CefRefPtr<CefBrowserHost> host);
void SaveWindow(CefRefPtr<CefBrowserHost> host, LauncherWindowType type);
void LoadWindow(CefWindowInfo& windowInfo, LauncherWindowType type);

// The absolute path of a resource of the launcher framework that holds this code, by the
// last component of |name|; empty when there is none.
std::string GetResource(boost::filesystem::path name);

#endif  // OSX_IO_OSXSYSTEMUTILS_H_
