/*
 * Sorts a process by its command line, builds the user agent, prepares the log path and registers
 * the launcher's own URL scheme. The static helpers share no state, so they need no application
 * object.
 */
#include "shared/ui/LauncherApp.h"

#include <boost/filesystem/operations.hpp>

#include "osx/io/OSXSystemUtils.h"
#include "osx/io/PlatformIdentity.h"
#include "shared/ui/VersionInfo.h"

namespace fs = boost::filesystem;

namespace {

const char PROCESS_TYPE[] = "type";
const char TYPE_RENDERER[] = "renderer";
const char TYPE_ZYGOTE[] = "zygote";

const char kScheme[] = "korvan";
const char kLogFileName[] = "launcher_log.txt";
const size_t kUserAgentCommitLength = 10;

}  // namespace

LauncherApp::ProcessType LauncherApp::GetProcessType(CefRefPtr<CefCommandLine> commandLine) {
  // The engine starts its main process without a type switch; a type such as gpu-process ends as
  // PROCESS_OTHER.
  if (!commandLine->HasSwitch(PROCESS_TYPE)) return PROCESS_BROWSER;
  const std::string type = commandLine->GetSwitchValue(PROCESS_TYPE).ToString();
  if (type == TYPE_RENDERER) return PROCESS_RENDERER;
  if (type == TYPE_ZYGOTE) return PROCESS_ZYGOTE;
  return PROCESS_OTHER;
}

std::string LauncherApp::GetUserAgent() {
  const VersionInfo& launcher = VersionInfo::GetLauncher();
  return "Tessarion Launcher/" + launcher.name + " (" +
         launcher.commit.substr(0, kUserAgentCommitLength) + ") " +
         PlatformIdentity::kUserAgentSystem + " (" + GetOSVersion() + "; " + GetOSArchitecture() +
         ")";
}

fs::path LauncherApp::GetLogLocation(const fs::path& workDir) {
  fs::path location = workDir / kLogFileName;
  boost::system::error_code error;
  // The error_code overloads do not throw for a missing or undeletable file; the path is returned
  // either way.
  if (fs::is_regular_file(fs::status(location, error))) fs::remove(location, error);
  return location;
}

void LauncherApp::OnRegisterCustomSchemes(CefRefPtr<CefSchemeRegistrar> registrar) {
  // The flags mean standard, local and display isolated; standard makes the engine parse these
  // URLs with a host and a path.
  registrar->AddCustomScheme(kScheme, true, false, false);
}
