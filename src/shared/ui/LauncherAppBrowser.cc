/*
 * Holds the start parameters until the engine reports its context ready, then resolves the folders
 * and builds the client handler from them. The launcher window is requested before the optional
 * launch configuration is passed on. Child processes get an extra switch on their command line.
 */
#include "shared/ui/LauncherAppBrowser.h"

#include <utility>

#include <boost/filesystem/operations.hpp>

#include "include/base/cef_logging.h"
#include "include/wrapper/cef_helpers.h"
#include "shared/ui/ClientHandler.h"

namespace fs = boost::filesystem;

namespace {

const char kLauncherSwitch[] = "launcherui";

}  // namespace

LauncherAppBrowser::LauncherAppBrowser(fs::path workDir, boost::optional<fs::path> lockDir,
                                       boost::optional<JavaInstallation> javaInstallation,
                                       boost::optional<std::string> launchConfig)
    : workDir(std::move(workDir)),
      lockDir(std::move(lockDir)),
      javaInstallation(std::move(javaInstallation)),
      launchConfig(std::move(launchConfig)) {}

void LauncherAppBrowser::OnContextInitialized() {
  CEF_REQUIRE_UI_THREAD();
  LOG(INFO) << "Work dir is " << workDir.string();
  if (lockDir) LOG(INFO) << "Lock dir is " << lockDir->string();
  boost::optional<fs::path> canonicalLockDir;
  // An absent lock folder stays absent rather than becoming an empty path.
  if (lockDir) canonicalLockDir = Canoncical(*lockDir);
  CefRefPtr<ClientHandler> handler =
      new ClientHandler(Canoncical(workDir), canonicalLockDir, javaInstallation);
  handler->CreateLauncherBrowser();
  if (launchConfig) handler->RequestLaunchConfig(*launchConfig);
}

void LauncherAppBrowser::OnBeforeChildProcessLaunch(CefRefPtr<CefCommandLine> commandLine) {
  commandLine->AppendSwitch(kLauncherSwitch);
}

// Both failures, an unreadable current directory and an unresolvable path, return the input as
// given, so callers cannot rely on the result being absolute.
fs::path Canoncical(const fs::path& path) {
  boost::system::error_code error;
  const fs::path base = fs::current_path(error);
  if (error) return path;
  fs::path canonical = fs::canonical(path, base, error);
  return error ? path : canonical;
}
