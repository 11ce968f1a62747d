// Engine-internal logging settings (the public macros are in include/base/cef_logging.h).
#ifndef CEF_SRC_BASE_LOG_SETTINGS_H_
#define CEF_SRC_BASE_LOG_SETTINGS_H_

#include <functional>
#include <string>

#include "include/internal/cef_types.h"

namespace cefengine {

// Sends log lines to |file_path| (opened for append, created when missing, close-on-exec;
// empty = stderr) and drops lines below |min_severity| (LOGSEVERITY_DEFAULT = INFO,
// LOGSEVERITY_VERBOSE also enables VLOG(1), LOGSEVERITY_DISABLE drops every line).
// Returns false when the file cannot be opened; logging then goes to stderr.
// May be called again at any time (the previous file is closed).
bool InitLogging(const std::string& file_path, cef_log_severity_t min_severity);

// Calls |capture| with every line that passes the severity filter, in addition to writing it.
// The line is the complete formatted line without its trailing newline. The hook runs on
// the logging thread under the logging lock: it must not log. An empty function removes it.
void SetLogCaptureForTesting(
    std::function<void(cef_log_severity_t severity, const std::string& line)> capture);

std::string GetLogFilePath();
cef_log_severity_t GetMinLogSeverity();

// The highest VLOG level that is logged when the minimum severity is VERBOSE (default 1).
void SetVlogLevel(int level);

}  // namespace cefengine

#endif  // CEF_SRC_BASE_LOG_SETTINGS_H_
