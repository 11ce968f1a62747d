#ifndef SHARED_UI_LAUNCHERAPP_H_
#define SHARED_UI_LAUNCHERAPP_H_

#include <string>

#include <boost/filesystem/path.hpp>

#include "include/cef_app.h"
#include "include/cef_command_line.h"

// The engine application object every process of the launcher hands the engine; each
// concrete application object derives from it and supplies the reference count.
class LauncherApp : public virtual CefApp {
 public:
  enum ProcessType {
    PROCESS_BROWSER = 0,
    PROCESS_RENDERER = 1,
    PROCESS_ZYGOTE = 2,
    PROCESS_OTHER = 3,
  };

  // The kind of process |commandLine| starts, by the engine's "type" switch.
  static ProcessType GetProcessType(CefRefPtr<CefCommandLine> commandLine);
  // The user agent of every request the engine makes for the launcher.
  static std::string GetUserAgent();
  // "launcher_log.txt" in |workDir|; a regular file of that name is removed first, so each
  // run starts a fresh log.
  static boost::filesystem::path GetLogLocation(const boost::filesystem::path& workDir);

  // Every process must register the scheme the same way, or the pages' URLs would parse
  // differently in the browser and the renderers.
  void OnRegisterCustomSchemes(CefRefPtr<CefSchemeRegistrar> registrar) override;
};

#endif  // SHARED_UI_LAUNCHERAPP_H_
