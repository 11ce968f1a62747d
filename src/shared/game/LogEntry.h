#ifndef SHARED_GAME_LOGENTRY_H_
#define SHARED_GAME_LOGENTRY_H_

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include <boost/date_time/posix_time/posix_time_types.hpp>

#include "include/cef_values.h"

// One line of a game instance's log as the page's log windows show it: the launcher's own
// report of what it does for an instance, or a line or log4j event of the game.
class LogEntry {
 public:
  enum Source : int32_t {
    Launcher = 0,
    Game = 1,
  };

  // Most severe first.
  enum Level : int32_t {
    Fatal = 0,
    Error = 1,
    Warn = 2,
    Info = 3,
    Debug = 4,
  };

  LogEntry(Source source,
           Level level,
           std::string logger,
           std::string thread,
           std::string message,
           boost::posix_time::ptime time);
  // The launcher's own entry, stamped with the current UTC time.
  LogEntry(Level level, std::string message);

  std::string ToString() const;
  // The per-entry payload of the page's log messages: time in milliseconds, source, level,
  // thread, message, logger.
  CefRefPtr<CefListValue> ToCefList() const;
  // The same payload for an entry held in pieces elsewhere (a packed queue).
  static CefRefPtr<CefListValue> MakeCefList(const boost::posix_time::ptime& time, Source source,
                                             Level level, std::string_view thread,
                                             std::string_view message, std::string_view logger);

  static std::string SourceToString(Source source);
  static std::string LevelToString(Level level);
  // Case-insensitive; any word it does not know means Info.
  static Level LevelByString(const std::string& text);
  // A count far beyond the calendar (from a game's log event, say) gives the latest time that
  // can be represented instead of failing.
  static boost::posix_time::ptime TimeFromEpochMS(uint64_t milliseconds);
  // The current UTC time with microseconds: the time of every entry made now.
  static boost::posix_time::ptime Now();

  Source source;
  Level level;
  std::string logger;
  std::string thread;
  std::string message;
  boost::posix_time::ptime time;
};

// Entry times count from here and are read as UTC.
extern const boost::posix_time::ptime EPOCH;

// Where long-running work reports what it does; called on the producer's thread.
using LogSink = std::function<void(LogEntry)>;

// The sink for work whose caller does not listen.
void black_hole(LogEntry entry);

#endif  // SHARED_GAME_LOGENTRY_H_
