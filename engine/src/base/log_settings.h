// Engine-internal logging settings (the public macros are in include/base/cef_logging.h).
#ifndef CEF_SRC_BASE_LOG_SETTINGS_H_
#define CEF_SRC_BASE_LOG_SETTINGS_H_

#include <functional>
#include <string>

#include "include/internal/cef_types.h"
#include "include/test/cef_test_support.h"

namespace cefengine {

// InitLogging and SetLogCaptureForTesting are declared in include/test/cef_test_support.h.

std::string GetLogFilePath();
cef_log_severity_t GetMinLogSeverity();

// The highest VLOG level that is logged when the minimum severity is VERBOSE (default 1).
void SetVlogLevel(int level);

}  // namespace cefengine

#endif  // CEF_SRC_BASE_LOG_SETTINGS_H_
