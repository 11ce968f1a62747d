// The process-wide engine command line behind CefCommandLine::GetGlobalCommandLine.
#ifndef CEF_SRC_BASE_COMMAND_LINE_GLOBAL_H_
#define CEF_SRC_BASE_COMMAND_LINE_GLOBAL_H_

#include "include/cef_command_line.h"

namespace cefengine {

// Sets the global command line from argv (replacing an earlier one).
void SetGlobalCommandLine(int argc, const char* const* argv);
// Sets it from an existing command line (copied).
void SetGlobalCommandLine(CefRefPtr<CefCommandLine> command_line);
// Back to empty (for tests).
void ResetGlobalCommandLineForTesting();

}  // namespace cefengine

#endif  // CEF_SRC_BASE_COMMAND_LINE_GLOBAL_H_
