// Logging: line format, source names, severity filter, capture hook, log file, PLOG, DCHECK.
#include <sys/syscall.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <iomanip>
#include <regex>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "gtest/gtest.h"
#include "include/base/cef_logging.h"
#include "src/base/log_settings.h"

namespace {

// Checks logging by reading back finished lines. The fixture sets the minimum severity to INFO and
// installs a hook that stores each emitted line with its severity in lines_; a test then logs and
// compares count, order, severity and text. Some tests call InitLogging again halfway to change
// the severity or the file, and the hook keeps capturing across that. TearDown removes the hook
// before the fixture goes away, because the hook's lambda holds a pointer to it.
class LoggingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    cefengine::InitLogging("", LOGSEVERITY_INFO);
    cefengine::SetLogCaptureForTesting(
        [this](cef_log_severity_t s, const std::string& line) { lines_.emplace_back(s, line); });
  }
  void TearDown() override {
    cefengine::SetLogCaptureForTesting(nullptr);
    cefengine::InitLogging("", LOGSEVERITY_DEFAULT);
  }
  // In the order the lines were finished, and without the newline that the file gets after each.
  std::vector<std::pair<cef_log_severity_t, std::string>> lines_;
};

// The LogMessage is a temporary, so its line is complete once the statement ends and can be
// checked at once. The path loses all up to src/ and its extension, and the line number follows in
// parentheses.
TEST_F(LoggingTest, LineFormat) {
  { cef::logging::LogMessage("/x/y/src/shared/ui/ClientHandler.cc", 42, cef::logging::LOG_WARNING).stream() << "hello " << 5; }
  ASSERT_EQ(lines_.size(), 1u);
  EXPECT_EQ(lines_[0].first, LOGSEVERITY_WARNING);
  std::ostringstream pid;
  pid << getpid();
  const std::regex re("^\\[" + pid.str() +
                      ":[0-9]+:[0-9]{4}/[0-9]{6}\\.[0-9]{6}:WARNING:shared/ui/ClientHandler\\(42\\)\\] "
                      "hello 5$");
  EXPECT_TRUE(std::regex_match(lines_[0].second, re)) << lines_[0].second;
}

// The stamp is formatted by hand from a per-second cache: it must be the local time of the
// moment of logging, fields in MMDD/HHMMSS order, and the thread id the kernel's.
TEST_F(LoggingTest, PrefixFieldsMatchClockAndThread) {
  // The format yields 11 characters, such as 0314/092653, so 16 bytes hold it with its terminator.
  auto local_second = [] {
    struct timeval tv;
    gettimeofday(&tv, nullptr);
    time_t secs = tv.tv_sec;
    struct tm local;
    localtime_r(&secs, &local);
    char text[16];
    strftime(text, sizeof(text), "%m%d/%H%M%S", &local);
    return std::string(text);
  };
  // The second may tick over while the line is logged, so the clock is read on both sides and
  // either reading is accepted.
  const std::string before = local_second();
  LOG(ERROR) << "now";
  const std::string after = local_second();
  ASSERT_EQ(lines_.size(), 1u);
  std::ostringstream ids;
  ids << '[' << getpid() << ':' << syscall(SYS_gettid) << ':';
  const std::string& line = lines_[0].second;
  // rfind with position 0 can only match at the very start, which makes this a starts-with test.
  ASSERT_EQ(line.rfind(ids.str(), 0), 0u) << line;
  const std::string stamp = line.substr(ids.str().size(), before.size());
  EXPECT_TRUE(stamp == before || stamp == after) << line << " vs " << before << ".." << after;
}

// Lines reuse per-thread buffers: a line logged while another is being built must get its
// own, and neither stream flags nor a failed state may carry over to the next line.
TEST_F(LoggingTest, NestedLinesAndStreamStateStayApart) {
  auto inner = [] {
    LOG(WARNING) << "inner " << 17;
    return std::string("value");
  };
  // inner() logs while this line is still being built, so its line is finished first and lands at
  // index 0, ahead of the outer one.
  LOG(INFO) << "outer " << std::hex << 255 << ' ' << inner() << " end";
  // The manipulators come after the value and so change nothing here. Were they to leak, the next
  // line would start with "**3.14159", padded to nine; a leaked std::hex from the line above would
  // turn 255 into ff.
  LOG(INFO) << 255 << std::setw(9) << std::setfill('*');
  // The null C string puts the stream in a failed state, which would swallow the next line if it
  // persisted; a leaked precision of 2 would shorten that line's number to 2.7.
  LOG(INFO) << 3.14159265 << std::setprecision(2) << static_cast<const char*>(nullptr);
  LOG(INFO) << "x" << 2.71828182;
  ASSERT_EQ(lines_.size(), 5u);
  auto message = [this](size_t n) {
    const std::string& line = lines_[n].second;
    return line.substr(line.find("] ") + 2);
  };
  EXPECT_EQ(message(0), "inner 17");
  EXPECT_EQ(message(1), "outer ff value end");
  EXPECT_EQ(message(2), "255");
  EXPECT_EQ(message(3), "3.14159");
  EXPECT_EQ(message(4), "x2.71828");
}

// What reaches the file must be exactly the captured lines, each with one newline, also
// for a line far larger than a buffer starts with, and for the short line after it.
TEST_F(LoggingTest, FileHoldsExactlyTheCapturedLines) {
  // mkstemp writes the chosen name over the X's, so this has to be a writable array and not a
  // pointer to a literal.
  char tmpl[] = "/tmp/engine_log_XXXXXX";
  int fd = mkstemp(tmpl);
  ASSERT_GE(fd, 0);
  close(fd);
  ASSERT_TRUE(cefengine::InitLogging(tmpl, LOGSEVERITY_INFO));
  const std::string big(300000, 'b');
  LOG(INFO) << "short";
  LOG(WARNING) << big << "|tail";
  LOG(INFO) << "after";
  // Logging is moved off the file before it is read, so nothing more is added while it is
  // compared.
  cefengine::InitLogging("", LOGSEVERITY_DEFAULT);
  std::ifstream in(tmpl);
  // The extra parentheses around the first iterator keep this from being parsed as a function
  // declaration.
  std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  unlink(tmpl);
  ASSERT_EQ(lines_.size(), 3u);
  std::string expected;
  for (const auto& line : lines_) expected += line.second + "\n";
  // Compared through EXPECT_TRUE so that a failure prints two sizes and not 300000 characters.
  EXPECT_TRUE(all == expected) << all.size() << " bytes vs " << expected.size();
  EXPECT_NE(lines_[1].second.find("] " + big + "|tail"), std::string::npos);
  EXPECT_EQ(lines_[2].second.substr(lines_[2].second.find("] ")), "] after");
}

struct SourceCase {
  const char* path;
  const char* source;
};

class LogSource : public ::testing::TestWithParam<SourceCase> {};

TEST_P(LogSource, PathUnderSrcWithoutExtension) {
  EXPECT_EQ(cef::logging::LogSourceFromPath(GetParam().path), GetParam().source);
}

// The third case has two src directories and the last one counts. A relative path may start with
// src/, a path without src keeps just the file name, and a name without an extension stays whole.
INSTANTIATE_TEST_SUITE_P(
    Cases, LogSource,
    ::testing::Values(SourceCase{"/work/main/src/shared/ui/ClientHandler.cc", "shared/ui/ClientHandler"},
                      SourceCase{"/work/main/engine/src/net/url_request.cc", "net/url_request"},
                      SourceCase{"/home/src/x/main/src/osx/io/PackagedUiProvider.mm",
                                 "osx/io/PackagedUiProvider"},
                      SourceCase{"src/startpad/main.cc", "startpad/main"},
                      SourceCase{"/a/b/tests/engine/core/logging_test.cc", "logging_test"},
                      SourceCase{"/work/src/base/noext", "base/noext"}));

// Five statements give four lines, since LOG_IF with a false condition emits nothing; index 3 is
// therefore the "if" line.
TEST_F(LoggingTest, SeverityNamesAndMacros) {
  LOG(INFO) << "i";
  LOG(WARNING) << "w";
  LOG(ERROR) << "e";
  LOG_IF(ERROR, false) << "never";
  LOG_IF(ERROR, true) << "if";
  ASSERT_EQ(lines_.size(), 4u);
  EXPECT_NE(lines_[0].second.find(":INFO:"), std::string::npos);
  EXPECT_NE(lines_[1].second.find(":WARNING:"), std::string::npos);
  EXPECT_NE(lines_[2].second.find(":ERROR:"), std::string::npos);
  EXPECT_EQ(lines_[2].first, LOGSEVERITY_ERROR);
  EXPECT_NE(lines_[3].second.find("] if"), std::string::npos);
}

TEST_F(LoggingTest, MinimumSeverityFilters) {
  cefengine::InitLogging("", LOGSEVERITY_WARNING);
  EXPECT_FALSE(LOG_IS_ON(INFO));
  EXPECT_TRUE(LOG_IS_ON(WARNING));
  EXPECT_TRUE(LOG_IS_ON(ERROR));
  int evaluated = 0;
  auto count = [&evaluated] { return ++evaluated; };
  LOG(INFO) << "dropped " << count();
  LOG(WARNING) << "kept";
  EXPECT_EQ(evaluated, 0);  // a dropped line does not evaluate its stream
  ASSERT_EQ(lines_.size(), 1u);
  EXPECT_NE(lines_[0].second.find("kept"), std::string::npos);
  EXPECT_EQ(cefengine::GetMinLogSeverity(), LOGSEVERITY_WARNING);
  // DISABLE lies above even ERROR, so the count stays at the one line kept earlier.
  cefengine::InitLogging("", LOGSEVERITY_DISABLE);
  LOG(ERROR) << "disabled";
  EXPECT_EQ(lines_.size(), 1u);
}

// The fixture's INFO minimum drops VLOG(1). Once let through, the level shows in the text as
// VERBOSE1, while the hook receives the plain VERBOSE severity.
TEST_F(LoggingTest, VerboseNeedsVerboseSeverity) {
  VLOG(1) << "v off";
  EXPECT_TRUE(lines_.empty());
  cefengine::InitLogging("", LOGSEVERITY_VERBOSE);
  VLOG(1) << "v on";
  ASSERT_EQ(lines_.size(), 1u);
  EXPECT_NE(lines_[0].second.find(":VERBOSE1:"), std::string::npos);
  EXPECT_EQ(lines_[0].first, LOGSEVERITY_VERBOSE);
}

TEST_F(LoggingTest, PlogAppendsStrerrorAndKeepsErrno) {
  errno = ENOENT;
  PLOG(ERROR) << "open failed";
  // Checked before anything else runs, as other calls may change errno themselves.
  EXPECT_EQ(errno, ENOENT);
  ASSERT_EQ(lines_.size(), 1u);
  const std::string& line = lines_[0].second;
  EXPECT_NE(line.find("] open failed: No such file or directory"), std::string::npos) << line;
}

TEST_F(LoggingTest, NotImplementedLogsError) {
  NOTIMPLEMENTED();
  ASSERT_EQ(lines_.size(), 1u);
  EXPECT_EQ(lines_[0].first, LOGSEVERITY_ERROR);
  EXPECT_NE(lines_[0].second.find("Not implemented reached in"), std::string::npos);
}

TEST_F(LoggingTest, LogFileAppendsAndHonoursSeverity) {
  char tmpl[] = "/tmp/engine_log_XXXXXX";
  int fd = mkstemp(tmpl);
  ASSERT_GE(fd, 0);
  ::write(fd, "existing\n", 9);
  close(fd);
  ASSERT_TRUE(cefengine::InitLogging(tmpl, LOGSEVERITY_WARNING));
  EXPECT_EQ(cefengine::GetLogFilePath(), tmpl);
  LOG(INFO) << "not in file";
  LOG(ERROR) << "in file";
  cefengine::InitLogging("", LOGSEVERITY_DEFAULT);
  std::ifstream in(tmpl);
  std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The earlier content must still come first, which shows that the file is opened for appending
  // and not truncated.
  EXPECT_EQ(all.rfind("existing\n", 0), 0u);
  EXPECT_EQ(all.find("not in file"), std::string::npos);
  EXPECT_NE(all.find(":ERROR:"), std::string::npos);
  EXPECT_EQ(all.back(), '\n');
  unlink(tmpl);
  // The directory does not exist, so the file cannot be created and InitLogging has to report
  // that.
  EXPECT_FALSE(cefengine::InitLogging("/nonexistent-dir/x/log.txt", LOGSEVERITY_INFO));
}

TEST_F(LoggingTest, DchecksPassQuietly) {
  DCHECK(true) << "never";
  DCHECK_EQ(1, 1);
  DCHECK_LT(1, 2);
  CHECK(1 + 1 == 2);
  EXPECT_TRUE(lines_.empty());
  // The test needs a build with DCHECKs enabled, as do the DCHECK cases in the death test below.
  EXPECT_TRUE(DCHECK_IS_ON());
}

using LoggingDeathTest = LoggingTest;

// Each statement runs in a child process whose stderr is matched against the pattern, so lines_ in
// this process stays empty. The "threadsafe" style starts the test binary anew for each child
// instead of going on from a bare fork.
TEST_F(LoggingDeathTest, FatalAndFailedDchecksAbort) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH({ LOG(FATAL) << "boom"; }, ":FATAL:.*boom");
  EXPECT_DEATH({ DCHECK(1 == 2) << "why"; }, "Check failed: 1 == 2\\. why");
  EXPECT_DEATH({ DCHECK_EQ(3, 4); }, "Check failed: 3 == 4 \\(3 vs\\. 4\\)");
  EXPECT_DEATH({ NOTREACHED(); }, "Check failed: false");
}

}  // namespace
