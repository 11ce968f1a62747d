// Engine logging: formatting, the severity filter, the log file and the capture hook.
#include <fcntl.h>
#include <sys/syscall.h>
#include <sys/time.h>
#include <pthread.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>

#include "src/base/log_settings.h"
#include "include/base/cef_logging.h"

namespace {

struct LogState {
  std::mutex mu;
  int fd = STDERR_FILENO;
  bool own_fd = false;
  std::string path;
  cef_log_severity_t min_severity = LOGSEVERITY_DEFAULT;
  std::function<void(cef_log_severity_t, const std::string&)> capture;
};

LogState& State() {
  // Never destroyed: logging may happen during static destruction.
  static LogState* state = new LogState;
  return *state;
}

std::atomic<int> g_min_level{cef::logging::LOG_INFO};
std::atomic<int> g_vlog_level{0};
std::atomic<int> g_vlog_setting{1};

int MinLevelFor(cef_log_severity_t s) {
  switch (s) {
    case LOGSEVERITY_VERBOSE:
      return cef::logging::LOG_VERBOSE;
    case LOGSEVERITY_WARNING:
      return cef::logging::LOG_WARNING;
    case LOGSEVERITY_ERROR:
      return cef::logging::LOG_ERROR;
    case LOGSEVERITY_FATAL:
      return cef::logging::LOG_FATAL;
    case LOGSEVERITY_DISABLE:
      return cef::logging::LOG_NUM_SEVERITIES;
    case LOGSEVERITY_DEFAULT:
    case LOGSEVERITY_INFO:
    default:
      return cef::logging::LOG_INFO;
  }
}

cef_log_severity_t CefSeverityFor(int severity) {
  if (severity < cef::logging::LOG_INFO) return LOGSEVERITY_VERBOSE;
  switch (severity) {
    case cef::logging::LOG_INFO:
      return LOGSEVERITY_INFO;
    case cef::logging::LOG_WARNING:
      return LOGSEVERITY_WARNING;
    case cef::logging::LOG_ERROR:
      return LOGSEVERITY_ERROR;
    default:
      return LOGSEVERITY_FATAL;
  }
}

const char* SeverityName(int severity) {
  switch (severity) {
    case cef::logging::LOG_INFO:
      return "INFO";
    case cef::logging::LOG_WARNING:
      return "WARNING";
    case cef::logging::LOG_ERROR:
      return "ERROR";
    case cef::logging::LOG_FATAL:
      return "FATAL";
    default:
      return "VERBOSE";
  }
}

// Every line names its process and thread; asking the kernel for both on each line costs
// more than formatting the rest of it, so both are kept until a fork changes them.
pid_t g_cached_pid = 0;
thread_local long t_cached_tid = 0;

void ForgetIdsAfterFork() {
  g_cached_pid = getpid();
  t_cached_tid = 0;
}

pid_t CurrentProcessId() {
  static const bool registered = [] {
    g_cached_pid = getpid();
    pthread_atfork(nullptr, nullptr, &ForgetIdsAfterFork);
    return true;
  }();
  (void)registered;
  return g_cached_pid;
}

long CurrentThreadId() {
  if (t_cached_tid == 0) t_cached_tid = static_cast<long>(syscall(SYS_gettid));
  return t_cached_tid;
}

void WriteAll(int fd, const char* data, size_t size) {
  while (size > 0) {
    ssize_t n = ::write(fd, data, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return;
    }
    data += n;
    size -= static_cast<size_t>(n);
  }
}

}  // namespace

namespace cefengine {

bool InitLogging(const std::string& file_path, cef_log_severity_t min_severity) {
  int fd = STDERR_FILENO;
  bool ok = true;
  if (!file_path.empty()) {
    fd = ::open(file_path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) {
      fd = STDERR_FILENO;
      ok = false;
    }
  }
  LogState& state = State();
  std::lock_guard<std::mutex> lock(state.mu);
  if (state.own_fd) ::close(state.fd);
  state.fd = fd;
  state.own_fd = fd != STDERR_FILENO;
  state.path = ok ? file_path : std::string();
  state.min_severity = min_severity;
  g_min_level.store(MinLevelFor(min_severity));
  g_vlog_level.store(min_severity == LOGSEVERITY_VERBOSE ? g_vlog_setting.load() : 0);
  return ok;
}

void SetLogCaptureForTesting(
    std::function<void(cef_log_severity_t severity, const std::string& line)> capture) {
  LogState& state = State();
  std::lock_guard<std::mutex> lock(state.mu);
  state.capture = std::move(capture);
}

std::string GetLogFilePath() {
  LogState& state = State();
  std::lock_guard<std::mutex> lock(state.mu);
  return state.path;
}

cef_log_severity_t GetMinLogSeverity() {
  LogState& state = State();
  std::lock_guard<std::mutex> lock(state.mu);
  return state.min_severity;
}

void SetVlogLevel(int level) {
  LogState& state = State();
  std::lock_guard<std::mutex> lock(state.mu);
  g_vlog_setting.store(level);
  g_vlog_level.store(state.min_severity == LOGSEVERITY_VERBOSE ? level : 0);
}

}  // namespace cefengine

namespace cef {
namespace logging {

int GetMinLogLevel() { return g_min_level.load(std::memory_order_relaxed); }
int GetVlogLevel() { return g_vlog_level.load(std::memory_order_relaxed); }
int GetLastSystemErrorCode() { return errno; }

std::string LogSourceFromPath(const char* file) {
  std::string path = file ? file : "";
  size_t start = std::string::npos;
  size_t pos = path.rfind("/src/");
  if (pos != std::string::npos) {
    start = pos + 5;
  } else if (path.compare(0, 4, "src/") == 0) {
    start = 4;
  } else {
    size_t slash = path.rfind('/');
    start = slash == std::string::npos ? 0 : slash + 1;
  }
  std::string source = path.substr(start);
  size_t slash = source.rfind('/');
  size_t dot = source.rfind('.');
  if (dot != std::string::npos && (slash == std::string::npos || dot > slash) &&
      dot != (slash == std::string::npos ? 0 : slash + 1)) {
    source.erase(dot);
  }
  return source;
}

LogMessage::LogMessage(const char* file, int line, LogSeverity severity)
    : severity_(severity), saved_errno_(errno) {
  Init(file, line);
}

LogMessage::LogMessage(const char* file, int line, const char* condition)
    : severity_(LOG_FATAL), saved_errno_(errno) {
  Init(file, line);
  stream_ << "Check failed: " << condition << ". ";
}

LogMessage::LogMessage(const char* file, int line, LogSeverity severity, int verbosity)
    : severity_(verbosity <= 0 ? LOG_INFO : severity), verbosity_(verbosity),
      saved_errno_(errno) {
  Init(file, line);
}

void LogMessage::Init(const char* file, int line) {
  struct timeval tv;
  gettimeofday(&tv, nullptr);
  struct tm local;
  time_t secs = tv.tv_sec;
  localtime_r(&secs, &local);
  char stamp[64];
  snprintf(stamp, sizeof(stamp), "%02d%02d/%02d%02d%02d.%06ld", local.tm_mon + 1, local.tm_mday,
           local.tm_hour, local.tm_min, local.tm_sec, static_cast<long>(tv.tv_usec));
  stream_ << '[' << CurrentProcessId() << ':' << CurrentThreadId() << ':' << stamp
          << ':';
  if (severity_ < LOG_INFO) {
    stream_ << "VERBOSE" << (verbosity_ > 0 ? verbosity_ : -severity_);
  } else {
    stream_ << SeverityName(severity_);
  }
  stream_ << ':' << LogSourceFromPath(file) << '(' << line << ")] ";
  message_start_ = static_cast<size_t>(stream_.tellp());
}

LogMessage::~LogMessage() {
  std::string line = stream_.str();
  LogState& state = State();
  {
    std::lock_guard<std::mutex> lock(state.mu);
    const bool pass = severity_ >= MinLevelFor(state.min_severity) &&
                      state.min_severity != LOGSEVERITY_DISABLE;
    if (pass) {
      if (state.capture) state.capture(CefSeverityFor(severity_), line);
      std::string out = line + "\n";
      WriteAll(state.fd, out.data(), out.size());
      if (severity_ >= LOG_FATAL && state.fd != STDERR_FILENO)
        WriteAll(STDERR_FILENO, out.data(), out.size());
    }
  }
  if (severity_ >= LOG_FATAL) {
    std::abort();
  }
  errno = saved_errno_;
}

ErrnoLogMessage::ErrnoLogMessage(const char* file, int line, LogSeverity severity, int err)
    : err_(err), log_message_(file, line, severity) {}

ErrnoLogMessage::~ErrnoLogMessage() {
  char buf[256];
  const char* msg = strerror_r(err_, buf, sizeof(buf));
  stream() << ": " << msg;
}

}  // namespace logging
}  // namespace cef
