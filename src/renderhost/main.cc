// The renderhost: the engine's child-process executable. It classifies the child by the
// engine's "type" switch, hands the engine the matching application object and exits with
// whatever the engine's child entry returns.
#include "include/cef_app.h"
#include "include/cef_command_line.h"
#include "renderhost/ChildApplication.h"
#include "shared/ui/LauncherApp.h"

int main(int argc, char* argv[]) {
  CefMainArgs mainArgs(argc, argv);
  CefRefPtr<CefCommandLine> commandLine = CefCommandLine::CreateCommandLine();
  commandLine->InitFromArgv(argc, argv);
  CefRefPtr<CefApp> application =
      CreateChildApplication(LauncherApp::GetProcessType(commandLine));
  const int exitCode = CefExecuteProcess(mainArgs, application, nullptr);
  application = nullptr;
  commandLine = nullptr;
  return exitCode;
}
