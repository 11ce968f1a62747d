#include "shared/game/LogEntry.h"

#include <utility>

#include <boost/date_time/gregorian/gregorian_types.hpp>

namespace {

constexpr const char* kLevelNames[] = {"fatal", "error", "warn", "info", "debug"};

boost::posix_time::ptime LatestTime() {
  return boost::posix_time::ptime(boost::gregorian::date(boost::gregorian::max_date_time),
                                  boost::posix_time::hours(24) -
                                      boost::posix_time::milliseconds(1));
}

std::string ToLowerAscii(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

}  // namespace

const boost::posix_time::ptime EPOCH(boost::gregorian::date(1970, 1, 1));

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
               boost::posix_time::microsec_clock::universal_time()) {}

std::string LogEntry::ToString() const {
  return SourceToString(source) + "/" + logger + " (" + thread + ") " + LevelToString(level) +
         " " + message;
}

CefRefPtr<CefListValue> LogEntry::ToCefList() const {
  const int64_t milliseconds = (time - EPOCH).total_microseconds() / 1000;
  CefRefPtr<CefListValue> list = CefListValue::Create();
  list->SetString(0, std::to_string(milliseconds));
  list->SetString(1, SourceToString(source));
  list->SetString(2, LevelToString(level));
  list->SetString(3, thread);
  list->SetString(4, message);
  list->SetString(5, logger);
  return list;
}

std::string LogEntry::SourceToString(Source source) {
  return source == Game ? "game" : "launcher";
}

std::string LogEntry::LevelToString(Level level) {
  if (level < Fatal || level > Debug) return "info";
  return kLevelNames[level];
}

LogEntry::Level LogEntry::LevelByString(const std::string& text) {
  const std::string word = ToLowerAscii(text);
  for (int level = Fatal; level <= Debug; ++level) {
    if (word == kLevelNames[level]) return static_cast<Level>(level);
  }
  return Info;
}

boost::posix_time::ptime LogEntry::TimeFromEpochMS(uint64_t milliseconds) {
  static const boost::posix_time::ptime latest = LatestTime();
  static const uint64_t latestMilliseconds =
      static_cast<uint64_t>((latest - EPOCH).total_milliseconds());
  if (milliseconds >= latestMilliseconds) return latest;
  return EPOCH + boost::posix_time::milliseconds(static_cast<int64_t>(milliseconds));
}

void black_hole(LogEntry) {}
