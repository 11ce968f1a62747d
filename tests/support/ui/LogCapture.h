// Keeps the engine log lines written while it exists, as (severity, source, message).
#ifndef TESTS_SUPPORT_UI_LOGCAPTURE_H_
#define TESTS_SUPPORT_UI_LOGCAPTURE_H_

#include <mutex>
#include <string>
#include <vector>

#include "include/test/cef_test_support.h"

class LogCapture {
 public:
  struct Line {
    cef_log_severity_t severity;
    // The source file's path under src/ without extension.
    std::string source;
    std::string message;
  };

  LogCapture() {
    cefengine::SetLogCaptureForTesting([this](cef_log_severity_t severity, const std::string& line) {
      std::lock_guard<std::mutex> guard(lock_);
      lines_.push_back(Parse(severity, line));
    });
  }
  ~LogCapture() { cefengine::SetLogCaptureForTesting(nullptr); }

  std::vector<Line> Lines() {
    std::lock_guard<std::mutex> guard(lock_);
    return lines_;
  }
  // The messages of |source|, in order, with their severity.
  std::vector<std::pair<cef_log_severity_t, std::string>> From(const std::string& source) {
    std::vector<std::pair<cef_log_severity_t, std::string>> found;
    for (const Line& line : Lines()) {
      if (line.source == source) found.emplace_back(line.severity, line.message);
    }
    return found;
  }

 private:
  // "[pid:tid:time:SEVERITY:source(line)] message"
  static Line Parse(cef_log_severity_t severity, const std::string& line) {
    Line parsed{severity, "", line};
    const size_t close = line.find("] ");
    const size_t open = line.rfind('(', close);
    const size_t colon = line.rfind(':', open);
    if (close == std::string::npos || open == std::string::npos || colon == std::string::npos)
      return parsed;
    parsed.source = line.substr(colon + 1, open - colon - 1);
    parsed.message = line.substr(close + 2);
    return parsed;
  }

  std::mutex lock_;
  std::vector<Line> lines_;
};

#endif  // TESTS_SUPPORT_UI_LOGCAPTURE_H_
