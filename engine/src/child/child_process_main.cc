// CefExecuteProcess: the entry of the engine's child processes.
#include <cstdlib>

#include "include/base/cef_logging.h"
#include "include/cef_app.h"
#include "src/base/command_line_global.h"
#include "src/base/log_settings.h"
#include "src/browser/child_launcher.h"
#include "src/child/renderer_client.h"
#include "src/control/clipboard_file.h"
#include "src/resources/scheme_registrar_impl.h"
#include "src/threads/engine_threads.h"

namespace {

// A missing or unknown name falls back to the info level. Names are matched exactly, in lower
// case.
cef_log_severity_t SeverityFromName(const std::string& name) {
  if (name == "verbose") return LOGSEVERITY_VERBOSE;
  if (name == "warning") return LOGSEVERITY_WARNING;
  if (name == "error") return LOGSEVERITY_ERROR;
  if (name == "fatal") return LOGSEVERITY_FATAL;
  if (name == "disable") return LOGSEVERITY_DISABLE;
  return LOGSEVERITY_INFO;
}

}  // namespace

int CefExecuteProcess(const CefMainArgs& args, CefRefPtr<CefApp> application,
                      void* /*windows_sandbox_info*/) {
  CefRefPtr<CefCommandLine> command_line = CefCommandLine::CreateCommandLine();
  command_line->InitFromArgv(args.argc, args.argv);
  // Without a type switch this is not a child process: -1 tells the caller to carry on as the
  // browser process.
  if (!command_line->HasSwitch("type")) return -1;

  cefengine::SetGlobalCommandLine(command_line);
  // The log and clipboard settings come from switches on the child's command line, and are applied
  // before any application code is called below.
  cefengine::InitLogging(command_line->GetSwitchValue("log-file").ToString(),
                         SeverityFromName(command_line->GetSwitchValue("log-severity").ToString()));
  cefengine::SetClipboardFilePath(
      command_line->GetSwitchValue(cefengine::kClipboardFileSwitch).ToString());
  // Read before the application may edit the command line, so its changes cannot alter which kind
  // of child this is.
  std::string type = command_line->GetSwitchValue("type").ToString();
  // Done for each type of child, before the check for a renderer.
  cefengine::RegisterCustomSchemes(application);
  if (application) application->OnBeforeCommandLineProcessing(type, command_line);
  if (type != "renderer") {
    // The engine starts no other kind of child; one started by hand has nothing to do.
    return 0;
  }
  // The engine's threads run around the whole of RunRenderer; its result is kept while they are
  // stopped, then returned as the exit code.
  cefengine::StartEngineThreads();
  int exit_code = cefengine::RendererClient::RunRenderer(application, cefengine::kChildSocketFd);
  cefengine::StopEngineThreads();
  return exit_code;
}
