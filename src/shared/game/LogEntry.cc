/*
 * Builds log entries and converts them: to one line of text, to the list the page's log windows
 * receive, and between level words and level values. Times are UTC counted from EPOCH in both
 * directions, so Now, TimeFromEpochMS and the list form agree. ToCefList hands its fields to
 * MakeCefList, which keeps the payload the same for entries stored elsewhere.
 */
#include "shared/game/LogEntry.h"

#include <time.h>

#include <utility>

#include <boost/date_time/gregorian/gregorian_types.hpp>

#include "shared/io/AsciiText.h"

namespace {

// Indexed by Level, so the order must follow the enum: kLevelNames[2] is "warn" because Warn is 2.
constexpr const char* kLevelNames[] = {"fatal", "error", "warn", "info", "debug"};

// The last millisecond of the calendar's final day: that date plus 24 hours less one millisecond,
// 9999-12-31 23:59:59.999.
boost::posix_time::ptime LatestTime() {
  return boost::posix_time::ptime(boost::gregorian::date(boost::gregorian::max_date_time),
                                  boost::posix_time::hours(24) -
                                      boost::posix_time::milliseconds(1));
}

CefString Text(std::string_view text) {
  CefString converted;
  // The length is passed on because a string_view need not end with a null character.
  converted.FromString(text.data(), text.size());
  return converted;
}

}  // namespace

const boost::posix_time::ptime EPOCH(boost::gregorian::date(1970, 1, 1));

boost::posix_time::ptime LogEntry::Now() {
  // The microsecond clock's own reading goes through a broken-down calendar time, which cost
  // more than the rest of an entry of the preparation.
  struct timespec now;
  clock_gettime(CLOCK_REALTIME, &now);
  // The division drops the part below a microsecond: 1999 nanoseconds count as 1.
  return EPOCH + boost::posix_time::seconds(now.tv_sec) +
         boost::posix_time::microseconds(now.tv_nsec / 1000);
}

LogEntry::LogEntry(Source source,
                   Level level,
                   std::string logger,
                   std::string thread,
                   std::string message,
                   boost::posix_time::ptime time)
    : source(source),
      level(level),
      logger(std::move(logger)),
      thread(std::move(thread)),
      message(std::move(message)),
      time(time) {}

LogEntry::LogEntry(Level level, std::string message)
    : LogEntry(Launcher,
               level,
               "launcher",
               "main",
               std::move(message),
               Now()) {}

std::string LogEntry::ToString() const {
  const std::string sourceText = SourceToString(source);
  const std::string levelText = LevelToString(level);
  std::string text;
  text.reserve(sourceText.size() + logger.size() + thread.size() + levelText.size() +
               message.size() + 5);
  text.append(sourceText).append("/").append(logger).append(" (").append(thread).append(") ");
  text.append(levelText).append(" ").append(message);
  return text;
}

CefRefPtr<CefListValue> LogEntry::ToCefList() const {
  return MakeCefList(time, source, level, thread, message, logger);
}

// The positions are the contract with the page, which gets a list without keys. The time goes as
// text because a list's integers have 32 bits, too few for milliseconds since 1970.
CefRefPtr<CefListValue> LogEntry::MakeCefList(const boost::posix_time::ptime& time, Source source,
                                              Level level, std::string_view thread,
                                              std::string_view message, std::string_view logger) {
  const int64_t milliseconds = (time - EPOCH).total_microseconds() / 1000;
  CefRefPtr<CefListValue> list = CefListValue::Create();
  list->SetString(0, std::to_string(milliseconds));
  list->SetString(1, SourceToString(source));
  list->SetString(2, LevelToString(level));
  list->SetString(3, Text(thread));
  list->SetString(4, Text(message));
  list->SetString(5, Text(logger));
  return list;
}

std::string LogEntry::SourceToString(Source source) {
  return source == Game ? "game" : "launcher";
}

std::string LogEntry::LevelToString(Level level) {
  // A Level can hold any 32-bit number, for instance after a cast, so the range is checked before
  // it indexes the table: 7 gives "info".
  if (level < Fatal || level > Debug) return "info";
  return kLevelNames[level];
}

LogEntry::Level LogEntry::LevelByString(const std::string& text) {
  const std::string word = ToLowerAscii(text);
  // Searches the same table LevelToString reads, so the two stay in step. "WARN" gives Warn;
  // "warning" matches no name in full and gives Info.
  for (int level = Fatal; level <= Debug; ++level) {
    if (word == kLevelNames[level]) return static_cast<Level>(level);
  }
  return Info;
}

boost::posix_time::ptime LogEntry::TimeFromEpochMS(uint64_t milliseconds) {
  static const boost::posix_time::ptime latest = LatestTime();
  static const uint64_t latestMilliseconds =
      static_cast<uint64_t>((latest - EPOCH).total_milliseconds());
  // Compared while still unsigned, so a count above the signed range is caught here and cannot
  // turn negative in the cast below.
  if (milliseconds >= latestMilliseconds) return latest;
  return EPOCH + boost::posix_time::milliseconds(static_cast<int64_t>(milliseconds));
}

void black_hole(LogEntry) {}
