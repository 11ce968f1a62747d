/*
 * Checks LogEntry: reading level words, naming levels and sources, the one-line text, the list of
 * six strings handed to CEF, and the conversion of epoch milliseconds to a time. Entries come from
 * the short constructor, which stamps the current UTC time, or from the full one, which takes an
 * explicit time. The conversions meet in ToCefList, where the time comes back out as decimal
 * milliseconds.
 */
#include "shared/game/LogEntry.h"

#include <vector>

#include <boost/date_time/posix_time/posix_time.hpp>
#include <gtest/gtest.h>

namespace pt = boost::posix_time;

namespace {

// Checks the type of each item as well, so the milliseconds have to be sent as a string and not as
// a number.
std::vector<std::string> ListStrings(CefRefPtr<CefListValue> list) {
  std::vector<std::string> result;
  for (size_t i = 0; i < list->GetSize(); ++i) {
    EXPECT_EQ(list->GetType(i), VTYPE_STRING) << i;
    result.push_back(list->GetString(i).ToString());
  }
  return result;
}

// A word must match a level name in full, apart from case. Anything else gives Info: "warning" is
// not taken as "warn", and spaces are not trimmed. The last literal is split so that the hex
// escape does not swallow the b of "bug".
TEST(LogEntryTest, LevelByStringIgnoresCaseButNothingElse) {
  const std::vector<std::pair<std::string, LogEntry::Level>> cases = {
      {"fatal", LogEntry::Fatal}, {"ERROR", LogEntry::Error}, {"warn", LogEntry::Warn},
      {"WARN", LogEntry::Warn},   {"wArN", LogEntry::Warn},   {"Info", LogEntry::Info},
      {"debug", LogEntry::Debug}, {"warning", LogEntry::Info}, {"trace", LogEntry::Info},
      {"", LogEntry::Info},       {"warn ", LogEntry::Info},  {" warn", LogEntry::Info},
      {"d\xc3\xa9" "bug", LogEntry::Info},
  };
  for (const auto& [word, level] : cases) EXPECT_EQ(LogEntry::LevelByString(word), level) << word;
}

// Numbers without an enumerator, such as 5 or -1, must still give a usable text, "info".
TEST(LogEntryTest, LevelAndSourceTexts) {
  const std::vector<std::pair<int, std::string>> levels = {
      {0, "fatal"}, {1, "error"}, {2, "warn"}, {3, "info"}, {4, "debug"}, {5, "info"}, {7, "info"},
      {-1, "info"}};
  for (const auto& [value, text] : levels) {
    EXPECT_EQ(LogEntry::LevelToString(static_cast<LogEntry::Level>(value)), text) << value;
  }
  EXPECT_EQ(LogEntry::SourceToString(LogEntry::Launcher), "launcher");
  EXPECT_EQ(LogEntry::SourceToString(LogEntry::Game), "game");
}

// The time is not part of the text. Empty parts keep their surroundings: an empty thread leaves
// "()", an empty message a trailing space.
TEST(LogEntryTest, ToStringLayout) {
  const pt::ptime time = LogEntry::TimeFromEpochMS(5);
  const std::vector<std::pair<LogEntry, std::string>> cases = {
      {LogEntry(LogEntry::Info, "Preparing lib.jar"), "launcher/launcher (main) info Preparing lib.jar"},
      {LogEntry(LogEntry::Game, LogEntry::Info, "game", "", "a line", time), "game/game () info a line"},
      {LogEntry(LogEntry::Game, LogEntry::Error, "net.Client", "Render thread", "", time),
       "game/net.Client (Render thread) error "},
  };
  for (const auto& [entry, text] : cases) EXPECT_EQ(entry.ToString(), text);
}

TEST(LogEntryTest, ShortConstructorIsTheLaunchersOwnEntryStampedNow) {
  for (LogEntry::Level level : {LogEntry::Fatal, LogEntry::Warn, LogEntry::Debug}) {
    // The entry's own stamp must lie between two clock readings. The comparisons allow equality,
    // since the clock may not advance between the calls.
    const pt::ptime before = pt::microsec_clock::universal_time();
    const LogEntry entry(level, "m");
    const pt::ptime after = pt::microsec_clock::universal_time();
    EXPECT_EQ(entry.source, LogEntry::Launcher);
    EXPECT_EQ(entry.level, level);
    EXPECT_EQ(entry.logger, "launcher");
    EXPECT_EQ(entry.thread, "main");
    EXPECT_EQ(entry.message, "m");
    EXPECT_LE(before, entry.time);
    EXPECT_LE(entry.time, after);
  }
}

// Fractions of a millisecond are cut off towards zero: 1999 microseconds give "1", and 1500
// microseconds before the epoch give "-1", not "-2".
TEST(LogEntryTest, ToCefListOrderAndMilliseconds) {
  struct Case {
    pt::ptime time;
    std::string milliseconds;
  };
  const std::vector<Case> cases = {
      {LogEntry::TimeFromEpochMS(1500), "1500"},
      {EPOCH, "0"},
      {EPOCH + pt::microseconds(999), "0"},
      {EPOCH + pt::microseconds(1999), "1"},
      {EPOCH - pt::microseconds(1500), "-1"},
      {LogEntry::TimeFromEpochMS(1734567890123ull), "1734567890123"},
  };
  for (const Case& c : cases) {
    const LogEntry entry(LogEntry::Game, LogEntry::Warn, "net.Client", "Worker-1", "hello", c.time);
    EXPECT_EQ(ListStrings(entry.ToCefList()),
              (std::vector<std::string>{c.milliseconds, "game", "warn", "Worker-1", "hello", "net.Client"}));
  }
  const LogEntry odd(LogEntry::Launcher, static_cast<LogEntry::Level>(9), "l", "t", "m", EPOCH);
  EXPECT_EQ(ListStrings(odd.ToCefList())[2], "info");
}

TEST(LogEntryTest, TimeFromEpochMS) {
  EXPECT_EQ(LogEntry::TimeFromEpochMS(0), EPOCH);
  EXPECT_EQ(EPOCH, pt::ptime(boost::gregorian::date(1970, 1, 1)));
  // 86400001 ms is one day of 86400000 ms plus 1 ms.
  EXPECT_EQ(LogEntry::TimeFromEpochMS(86400001),
            pt::ptime(boost::gregorian::date(1970, 1, 2), pt::milliseconds(1)));
}

// A game's log event may carry any number; the result stays a valid time.
TEST(LogEntryTest, TimestampsBeyondTheCalendarAreClamped) {
  // The last day plus 24 hours less 1 ms is 23:59:59.999, the latest time a conversion may give.
  const pt::ptime latest(boost::gregorian::date(9999, 12, 31), pt::hours(24) - pt::milliseconds(1));
  const uint64_t latestMilliseconds = static_cast<uint64_t>((latest - EPOCH).total_milliseconds());
  EXPECT_EQ(LogEntry::TimeFromEpochMS(latestMilliseconds - 1), latest - pt::milliseconds(1));
  // The limit itself, the first value past it, and two values that would turn negative if read as
  // signed 64-bit numbers; a conversion that cast before comparing would miss the last two.
  for (uint64_t milliseconds :
       {latestMilliseconds, latestMilliseconds + 1, uint64_t(1) << 63, ~uint64_t(0)}) {
    EXPECT_EQ(LogEntry::TimeFromEpochMS(milliseconds), latest) << milliseconds;
  }
  const LogEntry entry(LogEntry::Game, LogEntry::Info, "g", "t", "m", LogEntry::TimeFromEpochMS(~uint64_t(0)));
  EXPECT_EQ(entry.ToCefList()->GetString(0), std::to_string(latestMilliseconds));
}

}  // namespace
