// Engine logging: formatting, the severity filter, the log file and the capture hook.
#include <fcntl.h>
#include <sys/syscall.h>
#include <sys/time.h>
#include <pthread.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <locale>
#include <memory>
#include <mutex>
#include <ostream>
#include <streambuf>
#include <string_view>
#include <vector>

#include "src/base/log_settings.h"
#include "include/base/cef_logging.h"

namespace {

// The file lines go to. Writers hold it by shared pointer and write without the state's lock,
// so a line being written keeps its descriptor open while InitLogging moves to another file.
class LogFile {
 public:
  LogFile(int fd, bool own) : fd_(fd), own_(own) {}
  ~LogFile() {
    if (own_) ::close(fd_);
  }
  LogFile(const LogFile&) = delete;
  LogFile& operator=(const LogFile&) = delete;
  int fd() const { return fd_; }

 private:
  const int fd_;
  const bool own_;
};

struct LogState {
  std::mutex mu;
  std::shared_ptr<const LogFile> file = std::make_shared<LogFile>(STDERR_FILENO, false);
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

// The "source" of __FILE__ as a view into it, so that a line needs no string for it.
std::string_view SourceSpan(const char* file) {
  std::string_view path = file ? file : "";
  size_t start = std::string_view::npos;
  size_t pos = path.rfind("/src/");
  if (pos != std::string_view::npos) {
    start = pos + 5;
  } else if (path.compare(0, 4, "src/") == 0) {
    start = 4;
  } else {
    size_t slash = path.rfind('/');
    start = slash == std::string_view::npos ? 0 : slash + 1;
  }
  std::string_view source = path.substr(start);
  size_t slash = source.rfind('/');
  size_t dot = source.rfind('.');
  if (dot != std::string_view::npos && (slash == std::string_view::npos || dot > slash) &&
      dot != (slash == std::string_view::npos ? 0 : slash + 1)) {
    source = source.substr(0, dot);
  }
  return source;
}

// "MMDD/HHMMSS" for |secs|. Converting to local time takes the time zone lock and is the
// costliest part of a prefix, while a busy thread logs many lines within one second.
struct LocalSecond {
  time_t secs = 0;
  bool valid = false;
  char text[11];
};
thread_local LocalSecond t_local_second;

void Put2(char* out, int value) {
  out[0] = static_cast<char>('0' + value / 10 % 10);
  out[1] = static_cast<char>('0' + value % 10);
}

const char* LocalSecondText(time_t secs) {
  LocalSecond& cached = t_local_second;
  if (!cached.valid || cached.secs != secs) {
    struct tm local;
    localtime_r(&secs, &local);
    Put2(cached.text, local.tm_mon + 1);
    Put2(cached.text + 2, local.tm_mday);
    cached.text[4] = '/';
    Put2(cached.text + 5, local.tm_hour);
    Put2(cached.text + 7, local.tm_min);
    Put2(cached.text + 9, local.tm_sec);
    cached.secs = secs;
    cached.valid = true;
  }
  return cached.text;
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
  auto file = std::make_shared<const LogFile>(fd, fd != STDERR_FILENO);
  std::lock_guard<std::mutex> lock(state.mu);
  state.file = std::move(file);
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

std::string LogSourceFromPath(const char* file) { return std::string(SourceSpan(file)); }

// The text of a message grows in place in |text| (the put area is its whole size), so
// the finished line, with room for its newline, is written straight from here.
struct LogMessage::Buffer : public std::streambuf {
  Buffer() : stream(this) {}

  void Start() {
    if (text.size() < kInitialSize) text.resize(kInitialSize);
    setp(&text[0], &text[0] + text.size());
    // A stream left in a failed state or with a manipulator still set by the previous line
    // must not change this one; a new stream would start exactly like this.
    stream.clear();
    stream.flags(std::ios_base::skipws | std::ios_base::dec);
    stream.width(0);
    stream.precision(6);
    stream.fill(' ');
    if (stream.exceptions() != std::ios_base::goodbit) stream.exceptions(std::ios_base::goodbit);
    std::locale global;
    if (stream.getloc() != global) stream.imbue(global);
  }

  // Gives up memory a huge line took, so that each thread keeps only a modest buffer.
  void Finish() {
    setp(nullptr, nullptr);
    if (text.size() > kKeptSize) std::string(kInitialSize, '\0').swap(text);
    in_use = false;
  }

  size_t size() const { return static_cast<size_t>(pptr() - pbase()); }
  const char* data() const { return pbase(); }

  void Reserve(size_t more) {
    const size_t used = size();
    if (text.size() - used >= more) return;
    text.resize(std::max(text.size() * 2, used + more));
    setp(&text[0], &text[0] + text.size());
    Advance(used);
  }

  void Append(const char* s, size_t n) {
    Reserve(n);
    std::memcpy(pptr(), s, n);
    Advance(n);
  }
  void Append(char c) { Append(&c, 1); }
  template <typename T>
  void AppendNumber(T value) {
    char digits[24];
    auto result = std::to_chars(digits, digits + sizeof(digits), value);
    Append(digits, static_cast<size_t>(result.ptr - digits));
  }

  static constexpr size_t kInitialSize = 512;
  static constexpr size_t kKeptSize = 64 * 1024;

  std::string text;
  std::ostream stream;
  bool in_use = false;

 protected:
  int_type overflow(int_type c) override {
    if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
    Append(traits_type::to_char_type(c));
    return c;
  }
  std::streamsize xsputn(const char* s, std::streamsize n) override {
    if (n > 0) Append(s, static_cast<size_t>(n));
    return n;
  }

 private:
  void Advance(size_t n) {
    for (size_t left = n; left > 0;) {
      const int step = static_cast<int>(std::min<size_t>(left, INT_MAX));
      pbump(step);
      left -= static_cast<size_t>(step);
    }
  }
};

namespace {

// Each thread keeps its buffers; a message logged while another is being built on the
// same thread (LOG(INFO) << f() with f logging) takes the next free one.
struct ThreadBuffers {
  std::vector<std::unique_ptr<LogMessage::Buffer>> buffers;
  ~ThreadBuffers();
};
thread_local bool t_buffers_gone = false;
thread_local ThreadBuffers t_buffers;

ThreadBuffers::~ThreadBuffers() { t_buffers_gone = true; }

// Null once the thread's buffers were destroyed (logging from a later thread-exit or
// static destructor); such a message owns a buffer of its own.
LogMessage::Buffer* AcquireBuffer() {
  if (t_buffers_gone) return nullptr;
  for (auto& buffer : t_buffers.buffers) {
    if (!buffer->in_use) {
      buffer->in_use = true;
      return buffer.get();
    }
  }
  t_buffers.buffers.push_back(std::make_unique<LogMessage::Buffer>());
  LogMessage::Buffer* buffer = t_buffers.buffers.back().get();
  buffer->in_use = true;
  return buffer;
}

}  // namespace

LogMessage::LogMessage(const char* file, int line, LogSeverity severity)
    : severity_(severity), saved_errno_(errno) {
  Init(file, line);
}

LogMessage::LogMessage(const char* file, int line, const char* condition)
    : severity_(LOG_FATAL), saved_errno_(errno) {
  Init(file, line);
  *stream_ << "Check failed: " << condition << ". ";
}

LogMessage::LogMessage(const char* file, int line, LogSeverity severity, int verbosity)
    : severity_(verbosity <= 0 ? LOG_INFO : severity), verbosity_(verbosity),
      saved_errno_(errno) {
  Init(file, line);
}

void LogMessage::Init(const char* file, int line) {
  buffer_ = AcquireBuffer();
  if (buffer_ == nullptr) {
    buffer_ = new Buffer;
    owns_buffer_ = true;
  }
  buffer_->Start();
  stream_ = &buffer_->stream;

  struct timeval tv;
  gettimeofday(&tv, nullptr);
  Buffer& out = *buffer_;
  out.Append('[');
  out.AppendNumber(CurrentProcessId());
  out.Append(':');
  out.AppendNumber(CurrentThreadId());
  out.Append(':');
  out.Append(LocalSecondText(tv.tv_sec), 11);
  char micros[7] = {'.'};
  long usec = static_cast<long>(tv.tv_usec);
  for (int i = 6; i >= 1; --i, usec /= 10) micros[i] = static_cast<char>('0' + usec % 10);
  out.Append(micros, sizeof(micros));
  out.Append(':');
  if (severity_ < LOG_INFO) {
    out.Append("VERBOSE", 7);
    out.AppendNumber(verbosity_ > 0 ? verbosity_ : -severity_);
  } else {
    const char* name = SeverityName(severity_);
    out.Append(name, std::strlen(name));
  }
  out.Append(':');
  const std::string_view source = SourceSpan(file);
  out.Append(source.data(), source.size());
  out.Append('(');
  out.AppendNumber(line);
  out.Append(")] ", 3);
}

LogMessage::~LogMessage() {
  Buffer& out = *buffer_;
  const size_t length = out.size();
  out.Append('\n');
  LogState& state = State();
  std::shared_ptr<const LogFile> file;
  {
    std::lock_guard<std::mutex> lock(state.mu);
    const bool pass = severity_ >= MinLevelFor(state.min_severity) &&
                      state.min_severity != LOGSEVERITY_DISABLE;
    if (pass) {
      // Tests rely on no capture running once they have removed theirs.
      if (state.capture) state.capture(CefSeverityFor(severity_), std::string(out.data(), length));
      file = state.file;
    }
  }
  // One append per line, so that lines of several threads never mix, and no lock held while
  // the line is written.
  if (file) {
    WriteAll(file->fd(), out.data(), length + 1);
    if (severity_ >= LOG_FATAL && file->fd() != STDERR_FILENO)
      WriteAll(STDERR_FILENO, out.data(), length + 1);
  }
  if (severity_ >= LOG_FATAL) {
    std::abort();
  }
  if (owns_buffer_) {
    delete buffer_;
  } else {
    out.Finish();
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
