/*
 * Feeds text to the fixture's process and checks two results: the log entries the text is split
 * into, and the crash report that is read when the process exits with a code other than zero. Most
 * tests are tables whose cases pass through Play, Output and, where the end matters, Exit; Flush
 * then gives the entries, which Describe turns into single strings to compare. Text that has not
 * reached its line end or closing event tag waits for more output or for the exit.
 */
#include <sys/stat.h>

#include <fstream>
#include <mutex>
#include <string>
#include <vector>

#include <boost/algorithm/string/replace.hpp>
#include <boost/algorithm/string/trim.hpp>
#include <boost/filesystem.hpp>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "GameFixture.h"
#include "include/test/cef_test_support.h"

namespace {

namespace fs = boost::filesystem;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

const char kCrashHeader[] = "#@!@# Game crashed! Crash report saved to: #@!@# ";
// Spans two lines: the path follows the "# " that begins the second one, so recognising it takes
// more than one line of output.
const char kHardCrashHeader[] = "# An error report file with more information is saved as:\n# ";

std::string Trim(const std::string& text) {
  return boost::algorithm::trim_copy(text);
}

// An empty throwable leaves its element out, while an empty level still writes level="". Passing
// other attributes is how a case drops the thread or the logger. The line break after the closing
// tag lies outside the event, so it is left between events and after the last one.
std::string Event(const std::string& level, const std::string& timestamp,
                  const std::string& message, const std::string& throwable = "",
                  const std::string& attributes = "thread=\"main\" logger=\"test.Game\"") {
  std::string event = "<log4j:Event " + attributes + " timestamp=\"" + timestamp +
                      "\" level=\"" + level + "\">\r\n  <log4j:Message><![CDATA[" + message +
                      "]]></log4j:Message>\r\n";
  if (!throwable.empty())
    event += "  <log4j:Throwable><![CDATA[" + throwable + "]]></log4j:Throwable>\r\n";
  return event + "</log4j:Event>\r\n";
}

// The last piece may be shorter: "abcde" by 2 gives "ab", "cd", "e". An empty text gives no
// pieces, and size must not be zero or the loop would not end.
std::vector<std::string> Pieces(const std::string& text, size_t size) {
  std::vector<std::string> pieces;
  for (size_t at = 0; at < text.size(); at += size) pieces.push_back(text.substr(at, size));
  return pieces;
}

// What matters of an entry for the splitting tables (times are checked apart).
std::string Describe(const PageEntry& entry) {
  // Gives for example "game/test.Game (main) warn careful"; an entry without a thread shows "()".
  return entry.source + "/" + entry.logger + " (" + entry.thread + ") " + entry.level + " " +
         entry.message;
}

std::vector<std::string> Describe(const std::vector<PageEntry>& entries) {
  std::vector<std::string> described;
  for (const PageEntry& entry : entries) described.push_back(Describe(entry));
  return described;
}

struct SplitCase {
  const char* name;
  bool xml;
  std::vector<std::string> pieces;
  std::vector<std::string> entries;
};

class GameOutputSplit : public GameFixture, public ::testing::WithParamInterface<SplitCase> {};

TEST_P(GameOutputSplit, TurnsPiecesIntoEntries) {
  const SplitCase& c = GetParam();
  Play(c.xml);
  // There is no Exit here, so text still waiting for its end must not show up among the entries.
  for (const std::string& piece : c.pieces) process->Output(piece);
  EXPECT_EQ(Describe(Flush()), c.entries);
}

const std::string kWarn = Event("WARN", "1500", "careful");
// The preamble has no tag of its own, so everything up to the first closing event tag is taken as
// one event and fails to parse. That costs the first kWarn, which is logged as raw text with the
// preamble; the second is read normally.
const std::string kPreambleThenEvent = "Picked up JAVA_TOOL_OPTIONS: -Xss1m\n" + kWarn + kWarn;

// In PlainAcrossPieces "ab" waits until "c\r\n" completes "abc", and the empty line at the end
// still makes an entry with an empty message. In XmlInOddPieces the cuts every 7 characters fall
// inside tags and must not matter. XmlLevels shows that case is ignored ("Fatal" is fatal), while
// an unknown level, an empty one or one with a trailing space ("WARN ") becomes info.
INSTANTIATE_TEST_SUITE_P(
    Cases, GameOutputSplit,
    ::testing::Values(
        SplitCase{"PlainAcrossPieces", false, {"ab", "c\r\nde\n\n"},
                  {"game/game () info abc", "game/game () info de", "game/game () info "}},
        SplitCase{"PlainTrimmed", false, {" \t padded \v\f\n"}, {"game/game () info padded"}},
        SplitCase{"PlainWithoutLineEndWaits", false, {"a\nb", "c"}, {"game/game () info a"}},
        SplitCase{"XmlInOddPieces", true, Pieces(kWarn + kWarn, 7),
                  {"game/test.Game (main) warn careful", "game/test.Game (main) warn careful"}},
        SplitCase{"XmlPreambleSpoilsTheFirstEventOnly", true, {kPreambleThenEvent},
                  {"game/game () error Picked up JAVA_TOOL_OPTIONS: -Xss1m\n" + Trim(kWarn),
                   "launcher/monitor (Process Monitor) error expected <",
                   "game/test.Game (main) warn careful"}},
        SplitCase{"XmlThrowableJoinsTheMessage", true,
                  {Event("ERROR", "1", "failed", "java.lang.Error: x\n\tat A.b(A.java:1)")},
                  {"game/test.Game (main) error failed\njava.lang.Error: x\n\tat A.b(A.java:1)"}},
        SplitCase{"XmlLevels", true,
                  {Event("Fatal", "1", "a") + Event("debug", "1", "b") + Event("TRACE", "1", "c") +
                   Event("", "1", "d") + Event("WARN ", "1", "e")},
                  {"game/test.Game (main) fatal a", "game/test.Game (main) debug b",
                   "game/test.Game (main) info c", "game/test.Game (main) info d",
                   "game/test.Game (main) info e"}}),
    [](const ::testing::TestParamInfo<SplitCase>& info) { return info.param.name; });

// Reserving the full size first spares the 90000 appends of the deep nesting case from growing the
// string again and again.
std::string Repeat(const std::string& text, size_t times) {
  std::string repeated;
  repeated.reserve(text.size() * times);
  for (size_t i = 0; i < times; ++i) repeated += text;
  return repeated;
}

struct MalformedCase {
  const char* name;
  std::string event;
  // Only a part of the second entry's message, enough to tell which check refused the event.
  const char* reason;
};

class GameOutputMalformed : public GameFixture,
                            public ::testing::WithParamInterface<MalformedCase> {};

// Each becomes the two malformed-event entries, and the reading goes on with the next event.
TEST_P(GameOutputMalformed, GivesTwoErrorEntriesAndGoesOn) {
  const MalformedCase& c = GetParam();
  Play(true);
  // The good event follows in the same piece, so the reader has to find where the bad one ends and
  // go on from there, without waiting for new output.
  process->Output(c.event + Event("INFO", "5", "next"));
  std::vector<PageEntry> entries = Flush();
  ASSERT_EQ(entries.size(), 3u);
  EXPECT_EQ(Describe(entries[0]), "game/game () error " + Trim(c.event));
  // Joins four fields so that one comparison covers them: source launcher, logger monitor, thread
  // Process Monitor, level error.
  EXPECT_EQ(entries[1].source + entries[1].logger + entries[1].thread + entries[1].level,
            "launchermonitorProcess Monitorerror");
  EXPECT_THAT(entries[1].message, HasSubstr(c.reason));
  EXPECT_EQ(Describe(entries[2]), "game/test.Game (main) info next");
}

// NotWellFormed has its closing event tag, so it is cut out as a whole event and fails only in the
// parse, on the open <a>. The timestamp must be a number to its last character and not negative:
// "12x" and "-5" are both refused. NestedTooDeep must be refused by its depth, and the event after
// it must still be read.
INSTANTIATE_TEST_SUITE_P(
    Cases, GameOutputMalformed,
    ::testing::Values(
        MalformedCase{"NotWellFormed", "<log4j:Event><a></log4j:Event>", "expected"},
        MalformedCase{"NoThread", Event("INFO", "1", "m", "", "logger=\"l\""), "thread"},
        MalformedCase{"NoLogger", Event("INFO", "1", "m", "", "thread=\"t\""), "logger"},
        MalformedCase{"NoMessage",
                      "<log4j:Event logger=\"l\" thread=\"t\" level=\"INFO\" timestamp=\"1\">"
                      "</log4j:Event>",
                      "log4j:Message"},
        MalformedCase{"TimestampNotANumber", Event("INFO", "12x", "m"), "timestamp"},
        MalformedCase{"TimestampNegative", Event("INFO", "-5", "m"), "timestamp"},
        // 270 KB of output whose recursive parse would overflow the launcher's stack.
        MalformedCase{"NestedTooDeep",
                      "<log4j:Event thread=\"t\" logger=\"l\" timestamp=\"1\" level=\"INFO\">"
                      "<log4j:Message>" + Repeat("<a>", 90000) + Repeat("</a>", 90000) +
                      "</log4j:Message></log4j:Event>",
                      "nested more than 256 levels"}),
    [](const ::testing::TestParamInfo<MalformedCase>& info) { return info.param.name; });

class GameOutputTest : public GameFixture {};

TEST_F(GameOutputTest, EventTimeIsItsTimestampAndLinesAreStampedOnArrival) {
  Play(true);
  const auto before = boost::posix_time::microsec_clock::universal_time();
  // "<broken" never gets a closing event tag, so it stays waiting until the exit logs it.
  process->Output(Event("INFO", "1500000000123", "then") + "<broken");
  process->Exit(0);
  // Cut to whole milliseconds, the unit of the entry times, so an entry stamped within the same
  // millisecond still passes.
  const int64_t beforeMs = (before - EPOCH).total_milliseconds();
  std::vector<PageEntry> entries = Flush();
  ASSERT_EQ(entries.size(), 3u);
  EXPECT_EQ(entries[0].time, 1500000000123);
  EXPECT_GE(entries[1].time, beforeMs);  // the left-over, logged now
  EXPECT_GE(entries[2].time, beforeMs);
}

TEST_F(GameOutputTest, LeftOverIsLoggedOnceUntrimmedAtTheExit) {
  Play();
  // "done" has its line end and is logged as a trimmed game line. The tail has none, so the exit
  // logs it under the launcher's name with its spaces and tab kept.
  process->Output("done\n  tail \t");
  process->Exit(0);
  EXPECT_EQ(Describe(Flush()),
            (std::vector<std::string>{"game/game () info done",
                                      "launcher/launcher (main) info   tail \t",
                                      "launcher/monitor (Process Monitor) info "
                                      "Process ended with exit code 0"}));
}

TEST_F(GameOutputTest, LineEndAfterTheLastEventIsNoOutput) {
  Play(true);
  // Event already ends with a line break, so only white space is left when the process exits.
  // Unlike the tail of plain output, it makes no entry.
  process->Output(Event("INFO", "1", "last") + " \t\r\n");
  process->Exit(0);
  EXPECT_EQ(Describe(Flush()),
            (std::vector<std::string>{"game/test.Game (main) info last",
                                      "launcher/monitor (Process Monitor) info "
                                      "Process ended with exit code 0"}));
}

// Any code but zero is expected to count as a crash, negative ones too: the entry is fatal and
// says "crashed", where a zero exit gives an info entry that says "ended".
TEST_F(GameOutputTest, ExitEntriesNameTheCode) {
  Play();
  process->Exit(-1);
  EXPECT_EQ(Describe(Flush()),
            (std::vector<std::string>{
                "launcher/monitor (Process Monitor) fatal Process crashed with exit code -1"}));
}

// Crash recognition: which report the last output names, and what is read of it.
struct CrashCase {
  const char* name;
  bool xml;
  std::vector<std::string> output;  // "{dir}" stands for the test's folder
  int exitCode;
  const char* callback;
  // Expected path, with "{dir}" still in it; empty when the output names no report.
  std::string reportPath;
  // Compared only when the callback is "crashed".
  std::string reportText;
  bool unreadable;  // an error about the report is logged
  size_t pieceSize = 0;  // when set, the output arrives in pieces of this size
};

class CrashScan : public GameFixture, public ::testing::WithParamInterface<CrashCase> {
 protected:
  // The base SetUp has to come first, since the files are laid out in the dir it provides.
  void SetUp() override {
    GameFixture::SetUp();
    std::ofstream((dir / "report.txt").string()) << "REPORT";
    std::ofstream((dir / "older.txt").string()) << "OLDER";
    // Points at a readable report, so following the link would yield "REPORT" and fail the case
    // that expects no text.
    fs::create_symlink(dir / "report.txt", dir / "link.txt");
    // Nothing ever writes to this pipe, so a plain blocking open for reading would hang the exit.
    ASSERT_EQ(mkfifo((dir / "fifo").c_str(), 0600), 0);
    // One byte more than 1 MiB.
    std::ofstream((dir / "big.txt").string()) << std::string(1024 * 1024 + 1, 'x');
  }

  // The tables are built without knowing the folder of the test, so paths carry "{dir}" until the
  // test body runs.
  std::string Expand(std::string text) const {
    boost::algorithm::replace_all(text, "{dir}", dir.string());
    return text;
  }
};

TEST_P(CrashScan, ReportsWhatTheLastLinesName) {
  const CrashCase& c = GetParam();
  std::vector<std::string> logged;
  std::mutex loggedMutex;
  // The capture refers to local variables and may be called from another thread, hence the lock
  // around logged.
  cefengine::SetLogCaptureForTesting([&](cef_log_severity_t, const std::string& line) {
    std::lock_guard<std::mutex> lock(loggedMutex);
    logged.push_back(line);
  });
  Play(c.xml);
  for (const std::string& text : c.output) {
    // Expands before cutting, so the cuts also fall inside the real path. A pieceSize of zero
    // sends the text whole.
    for (const std::string& piece : c.pieceSize ? Pieces(Expand(text), c.pieceSize)
                                                : std::vector<std::string>{Expand(text)})
      process->Output(piece);
  }
  process->Exit(c.exitCode);
  // Ends the capture before logged is read without the lock, and before the locals it refers to go
  // out of scope.
  cefengine::SetLogCaptureForTesting(nullptr);

  const std::string path = Expand(c.reportPath);
  ASSERT_EQ(Callbacks(c.callback).size(), 1u);
  if (std::string(c.callback) == "crashed") {
    CefRefPtr<CefListValue> data = Callbacks("crashed")[0].arguments->GetList(2);
    EXPECT_EQ(data->GetInt(0), 3);
    EXPECT_EQ(data->GetString(1).ToString(), "1.12");
    EXPECT_EQ(data->GetString(2).ToString(), c.reportText);
    EXPECT_EQ(data->GetString(3).ToString(), path);
  }
  // When a header is followed by nothing, the path is empty and the complaint still appears, with
  // nothing between the two rows of #.
  const std::string complaint = "Couldn't read crash report at ####" + path + "#### - ";
  // Compared with the flag in both directions: the complaint must also be absent when the report
  // was read or none was named.
  EXPECT_EQ(std::any_of(logged.begin(), logged.end(),
                        [&](const std::string& line) {
                          return line.find(":ERROR:") != std::string::npos &&
                                 line.find(complaint) != std::string::npos;
                        }),
            c.unreadable);
  ASSERT_EQ(closes.size(), 1u);
}

const std::string kHeaderLine = std::string(kCrashHeader) + "{dir}/report.txt\n";
const std::string kOlderLine = std::string(kCrashHeader) + "{dir}/older.txt\n";

// A code of zero reads no report even if one is named. OlderHeaderWins has both headers within the
// last five lines, and the earlier one counts. In the two LastFive cases the lines are older, 2,
// report, 4, 5, 6, 7: the last five begin with report, so older has dropped out, whether the lines
// came separately or in one piece. Within one text the crash header is preferred to the hard crash
// header, even when it comes later. A link, a pipe, a file that is too large and a missing one
// each keep their path but give no text.
INSTANTIATE_TEST_SUITE_P(
    Cases, CrashScan,
    ::testing::Values(
        CrashCase{"CrashHeader", false, {"Stopping!\n", kHeaderLine}, 1, "crashed",
                  "{dir}/report.txt", "REPORT", false},
        CrashCase{"CrashHeaderInPieces", false, {kHeaderLine}, 255, "crashed",
                  "{dir}/report.txt", "REPORT", false, 5},
        CrashCase{"HardCrashAfterTheLastEvent", true,
                  {Event("INFO", "1", "loading"),
                   "#\n# A fatal error has been detected\n" + std::string(kHardCrashHeader) +
                       "{dir}/report.txt\n#\n"},
                  134, "crashed", "{dir}/report.txt", "REPORT", false},
        CrashCase{"HardCrashInAThrowable", true,
                  {Event("FATAL", "1", "died", std::string(kHardCrashHeader) + "{dir}/report.txt")},
                  1, "crashed", "{dir}/report.txt", "REPORT", false},
        CrashCase{"CrashHeaderBeforeHardHeaderInOneText", true,
                  {Event("FATAL", "1", "died",
                         std::string(kHardCrashHeader) + "{dir}/older.txt\n" + kHeaderLine)},
                  1, "crashed", "{dir}/report.txt", "REPORT", false},
        CrashCase{"ExitZeroReadsNothing", false, {kHeaderLine}, 0, "finished", "", "", false},
        CrashCase{"NoHeader", false, {"plain line\n"}, 1, "crashed", "", "", false},
        CrashCase{"HeaderAtTheVeryEnd", false, {std::string(kCrashHeader)}, 1, "crashed", "", "",
                  true},
        CrashCase{"OlderHeaderWins", false, {kOlderLine, kHeaderLine}, 1, "crashed",
                  "{dir}/older.txt", "OLDER", false},
        CrashCase{"OnlyTheLastFiveLinesCount", false,
                  {kOlderLine, "2\n", kHeaderLine, "4\n5\n6\n7\n"}, 1, "crashed",
                  "{dir}/report.txt", "REPORT", false},
        CrashCase{"OnlyTheLastFiveLinesOfOnePieceCount", false,
                  {kOlderLine + "2\n" + kHeaderLine + "4\n5\n6\n7\n"}, 1, "crashed",
                  "{dir}/report.txt", "REPORT", false},
        CrashCase{"LinkIsNotFollowed", false, {std::string(kCrashHeader) + "{dir}/link.txt\n"}, 1,
                  "crashed", "{dir}/link.txt", "", true},
        CrashCase{"FifoIsNotOpenedForReading", false,
                  {std::string(kCrashHeader) + "{dir}/fifo\n"}, 1, "crashed", "{dir}/fifo", "",
                  true},
        CrashCase{"TooLargeIsNotRead", false, {std::string(kCrashHeader) + "{dir}/big.txt\n"}, 1,
                  "crashed", "{dir}/big.txt", "", true},
        CrashCase{"MissingReport", false, {std::string(kCrashHeader) + "{dir}/gone.txt\n"}, 1,
                  "crashed", "{dir}/gone.txt", "", true}),
    [](const ::testing::TestParamInfo<CrashCase>& info) { return info.param.name; });

}  // namespace
