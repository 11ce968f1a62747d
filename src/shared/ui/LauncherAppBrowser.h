#ifndef SHARED_UI_LAUNCHERAPPBROWSER_H_
#define SHARED_UI_LAUNCHERAPPBROWSER_H_

#include <string>

#include <boost/filesystem/path.hpp>
#include <boost/optional.hpp>

#include "include/cef_browser_process_handler.h"
#include "shared/ui/JavaInstallation.h"
#include "shared/ui/LauncherApp.h"

// The browser process's application object: carries what RunLauncher was given until the
// engine is ready, then makes the client handler and opens the launcher window.
class LauncherAppBrowser : public virtual LauncherApp, public virtual CefBrowserProcessHandler {
 public:
  LauncherAppBrowser(boost::filesystem::path workDir,
                     boost::optional<boost::filesystem::path> lockDir,
                     boost::optional<JavaInstallation> javaInstallation,
                     boost::optional<std::string> launchConfig);

  CefRefPtr<CefBrowserProcessHandler> GetBrowserProcessHandler() override { return this; }

  // UI thread, once.
  void OnContextInitialized() override;
  // Marks every child process as the launcher's.
  void OnBeforeChildProcessLaunch(CefRefPtr<CefCommandLine> commandLine) override;

 private:
  const boost::filesystem::path workDir;
  const boost::optional<boost::filesystem::path> lockDir;
  const boost::optional<JavaInstallation> javaInstallation;
  const boost::optional<std::string> launchConfig;

  IMPLEMENT_REFCOUNTING(LauncherAppBrowser);
};

// |path| made absolute against the current directory with links and dots resolved; unchanged
// when that fails (for instance when it does not exist).
boost::filesystem::path Canoncical(const boost::filesystem::path& path);

#endif  // SHARED_UI_LAUNCHERAPPBROWSER_H_
