// Engine logging: LOG, PLOG, LOG_IF, DLOG, VLOG, CHECK, DCHECK and friends, NOTREACHED,
// NOTIMPLEMENTED, LOG_IS_ON.
//
// Line format: "[pid:tid:MMDD/HHMMSS.uuuuuu:SEVERITY:source(line)] message\n", SEVERITY one
// of INFO, WARNING, ERROR, FATAL (VERBOSEn for VLOG(n)); source is the path of __FILE__
// after its last "/src/" component without the extension (.../src/shared/ui/ClientHandler.cc
// -> "shared/ui/ClientHandler"); a path without "/src/" gives its file name without extension.
// Each line is one write(2) (O_APPEND), so several processes may log to one file.
// FATAL logs then aborts. DCHECKs are on in every build and log FATAL when they fail.
// Settings (file, minimum severity, capture hook): engine/src/base/log_settings.h.
// Logging never changes errno.
#ifndef CEF_INCLUDE_BASE_CEF_LOGGING_H_
#define CEF_INCLUDE_BASE_CEF_LOGGING_H_

#include <sstream>
#include <string>

#include "include/internal/cef_types.h"

namespace cef {
namespace logging {

typedef int LogSeverity;
const LogSeverity LOG_VERBOSE = -1;
const LogSeverity LOG_INFO = 0;
const LogSeverity LOG_WARNING = 1;
const LogSeverity LOG_ERROR = 2;
const LogSeverity LOG_FATAL = 3;
const LogSeverity LOG_NUM_SEVERITIES = 4;
const LogSeverity LOG_DFATAL = LOG_FATAL;
// Chromium's LOG(0) etc. alias for ERROR.
const LogSeverity LOG_0 = LOG_ERROR;

// The minimum severity that is logged (LOG_INFO by default; LOG_NUM_SEVERITIES when disabled).
int GetMinLogLevel();
// The highest VLOG level that is logged (0 unless the minimum severity is VERBOSE).
int GetVlogLevel();

inline bool ShouldCreateLogMessage(LogSeverity severity) {
  return severity >= LOG_FATAL || severity >= GetMinLogLevel();
}
inline bool VlogIsOn(int level) { return level <= GetVlogLevel(); }

// The "source" part of a log line for a __FILE__ path.
std::string LogSourceFromPath(const char* file);

// One message; written (and FATAL aborts) when destroyed.
class LogMessage {
 public:
  LogMessage(const char* file, int line, LogSeverity severity);
  // For CHECK/DCHECK failures: FATAL with "Check failed: <condition>. ".
  LogMessage(const char* file, int line, const char* condition);
  // For VLOG(n): verbosity n.
  LogMessage(const char* file, int line, LogSeverity severity, int verbosity);
  ~LogMessage();
  LogMessage(const LogMessage&) = delete;
  LogMessage& operator=(const LogMessage&) = delete;

  std::ostream& stream() { return *stream_; }

  // A per-thread reusable text buffer with its stream; defined in logging.cc.
  struct Buffer;

 protected:
  void Init(const char* file, int line);

  LogSeverity severity_;
  int verbosity_ = 0;
  // Borrowed from the thread's buffers for the message's lifetime: building a stream per
  // line (locale and all) cost more than formatting the line.
  Buffer* buffer_ = nullptr;
  std::ostream* stream_ = nullptr;
  bool owns_buffer_ = false;
  int saved_errno_ = 0;
};

// PLOG: appends ": " and strerror of the errno captured when the message was made.
class ErrnoLogMessage {
 public:
  ErrnoLogMessage(const char* file, int line, LogSeverity severity, int err);
  ~ErrnoLogMessage();
  ErrnoLogMessage(const ErrnoLogMessage&) = delete;
  ErrnoLogMessage& operator=(const ErrnoLogMessage&) = delete;
  std::ostream& stream() { return log_message_.stream(); }

 private:
  int err_;
  LogMessage log_message_;
};

int GetLastSystemErrorCode();

// Makes the ternary in LAZY_STREAM type-check.
class LogMessageVoidify {
 public:
  LogMessageVoidify() {}
  void operator&(std::ostream&) {}
};

// For DCHECK_EQ and friends: "Check failed: a == b (1 vs. 2)".
template <typename A, typename B>
std::string* MakeCheckOpString(const A& a, const B& b, const char* names) {
  std::ostringstream ss;
  ss << names << " (" << a << " vs. " << b << ")";
  return new std::string(ss.str());
}

}  // namespace logging
}  // namespace cef

#define LAZY_STREAM(stream, condition) \
  !(condition) ? (void)0 : ::cef::logging::LogMessageVoidify() & (stream)

#define LOG_IS_ON(severity) \
  (::cef::logging::ShouldCreateLogMessage(::cef::logging::LOG_##severity))
#define VLOG_IS_ON(verboselevel) (::cef::logging::VlogIsOn(verboselevel))

#define LOG_STREAM(severity) \
  ::cef::logging::LogMessage(__FILE__, __LINE__, ::cef::logging::LOG_##severity).stream()
#define PLOG_STREAM(severity)                                         \
  ::cef::logging::ErrnoLogMessage(__FILE__, __LINE__,                 \
                                  ::cef::logging::LOG_##severity,     \
                                  ::cef::logging::GetLastSystemErrorCode()) \
      .stream()
#define VLOG_STREAM(verboselevel)                                                       \
  ::cef::logging::LogMessage(__FILE__, __LINE__, ::cef::logging::LOG_VERBOSE, verboselevel) \
      .stream()

#define LOG(severity) LAZY_STREAM(LOG_STREAM(severity), LOG_IS_ON(severity))
#define LOG_IF(severity, condition) \
  LAZY_STREAM(LOG_STREAM(severity), LOG_IS_ON(severity) && (condition))
#define PLOG(severity) LAZY_STREAM(PLOG_STREAM(severity), LOG_IS_ON(severity))
#define PLOG_IF(severity, condition) \
  LAZY_STREAM(PLOG_STREAM(severity), LOG_IS_ON(severity) && (condition))
#define VLOG(verboselevel) LAZY_STREAM(VLOG_STREAM(verboselevel), VLOG_IS_ON(verboselevel))
#define VLOG_IF(verboselevel, condition) \
  LAZY_STREAM(VLOG_STREAM(verboselevel), VLOG_IS_ON(verboselevel) && (condition))

#define LOG_ASSERT(condition) \
  LOG_IF(FATAL, !(condition)) << "Assert failed: " #condition ". "

// Debug-mode logging is on in every build.
#define DCHECK_IS_ON() 1
#define DLOG_IS_ON(severity) LOG_IS_ON(severity)
#define DLOG(severity) LOG(severity)
#define DLOG_IF(severity, condition) LOG_IF(severity, condition)
#define DPLOG(severity) PLOG(severity)
#define DPLOG_IF(severity, condition) PLOG_IF(severity, condition)
#define DVLOG(verboselevel) VLOG(verboselevel)
#define DVLOG_IF(verboselevel, condition) VLOG_IF(verboselevel, condition)

#define CHECK(condition)                                                            \
  LAZY_STREAM(::cef::logging::LogMessage(__FILE__, __LINE__, #condition).stream(), \
              !(condition))
#define PCHECK(condition) \
  LAZY_STREAM(PLOG_STREAM(FATAL), !(condition)) << "Check failed: " #condition ". "

#define CEF_CHECK_OP_IMPL(a, b, op)                                                   \
  for (std::string* _cef_check_msg =                                                  \
           ((a)op(b)) ? nullptr                                                       \
                      : ::cef::logging::MakeCheckOpString((a), (b), #a " " #op " " #b); \
       _cef_check_msg; delete _cef_check_msg, _cef_check_msg = nullptr)               \
  ::cef::logging::LogMessage(__FILE__, __LINE__, _cef_check_msg->c_str()).stream()

#define CHECK_EQ(a, b) CEF_CHECK_OP_IMPL(a, b, ==)
#define CHECK_NE(a, b) CEF_CHECK_OP_IMPL(a, b, !=)
#define CHECK_LE(a, b) CEF_CHECK_OP_IMPL(a, b, <=)
#define CHECK_LT(a, b) CEF_CHECK_OP_IMPL(a, b, <)
#define CHECK_GE(a, b) CEF_CHECK_OP_IMPL(a, b, >=)
#define CHECK_GT(a, b) CEF_CHECK_OP_IMPL(a, b, >)

#define DCHECK(condition) CHECK(condition)
#define DPCHECK(condition) PCHECK(condition)
#define DCHECK_EQ(a, b) CHECK_EQ(a, b)
#define DCHECK_NE(a, b) CHECK_NE(a, b)
#define DCHECK_LE(a, b) CHECK_LE(a, b)
#define DCHECK_LT(a, b) CHECK_LT(a, b)
#define DCHECK_GE(a, b) CHECK_GE(a, b)
#define DCHECK_GT(a, b) CHECK_GT(a, b)

#define NOTREACHED() DCHECK(false)
#define NOTIMPLEMENTED() LOG(ERROR) << "Not implemented reached in " << __PRETTY_FUNCTION__
#define NOTIMPLEMENTED_LOG_ONCE() NOTIMPLEMENTED()

#endif  // CEF_INCLUDE_BASE_CEF_LOGGING_H_
