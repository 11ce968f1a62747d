// Basic engine types: integer typedefs, thread ids, value types, log severities, JSON
// options and errors, URI unescape rules and the engine's calendar time.
#ifndef CEF_INCLUDE_INTERNAL_CEF_TYPES_H_
#define CEF_INCLUDE_INTERNAL_CEF_TYPES_H_

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <ctime>

typedef int32_t int32;
typedef uint32_t uint32;
typedef int64_t int64;
typedef uint64_t uint64;
typedef char16_t char16;

// Engine thread identifiers.
typedef enum {
  TID_UI = 0,
  TID_DB = 1,
  TID_FILE = 2,
  TID_FILE_USER_BLOCKING = 3,
  TID_PROCESS_LAUNCHER = 4,
  TID_CACHE = 5,
  TID_IO = 6,
  TID_RENDERER = 7,
} cef_thread_id_t;
typedef cef_thread_id_t CefThreadId;

// Number of thread ids (internal use: table sizes).
#define CEF_THREAD_ID_COUNT 8

// Value types.
typedef enum {
  VTYPE_INVALID = 0,
  VTYPE_NULL,
  VTYPE_BOOL,
  VTYPE_INT,
  VTYPE_DOUBLE,
  VTYPE_STRING,
  VTYPE_BINARY,
  VTYPE_DICTIONARY,
  VTYPE_LIST,
} cef_value_type_t;
typedef cef_value_type_t CefValueType;

// Log severities (for the settings and the capture hook). LOGSEVERITY_FATAL is used only to
// report FATAL lines to the capture hook; as a minimum severity it keeps FATAL lines only.
typedef enum {
  LOGSEVERITY_DEFAULT = 0,
  LOGSEVERITY_VERBOSE,
  LOGSEVERITY_INFO,
  LOGSEVERITY_WARNING,
  LOGSEVERITY_ERROR,
  LOGSEVERITY_FATAL,
  LOGSEVERITY_DISABLE = 99,
} cef_log_severity_t;

// JSON parser options.
typedef enum {
  JSON_PARSER_RFC = 0,
  JSON_PARSER_ALLOW_TRAILING_COMMAS = 1 << 0,
} cef_json_parser_options_t;

// JSON parser error codes.
typedef enum {
  JSON_NO_ERROR = 0,
  JSON_INVALID_ESCAPE,
  JSON_SYNTAX_ERROR,
  JSON_UNEXPECTED_TOKEN,
  JSON_TRAILING_COMMA,
  JSON_TOO_MUCH_NESTING,
  JSON_UNEXPECTED_DATA_AFTER_ROOT,
  JSON_UNSUPPORTED_ENCODING,
  JSON_UNQUOTED_DICTIONARY_KEY,
  JSON_PARSE_ERROR_COUNT
} cef_json_parser_error_t;

// JSON writer options (may be or-ed; cast the result back to cef_json_writer_options_t).
typedef enum {
  JSON_WRITER_DEFAULT = 0,
  JSON_WRITER_OMIT_BINARY_VALUES = 1 << 0,
  JSON_WRITER_OMIT_DOUBLE_TYPE_PRESERVATION = 1 << 1,
  JSON_WRITER_PRETTY_PRINT = 1 << 2,
} cef_json_writer_options_t;

// URI unescape rules for CefURIDecode (may be or-ed).
typedef enum {
  UU_NONE = 0,
  UU_NORMAL = 1 << 0,
  UU_SPACES = 1 << 1,
  UU_PATH_SEPARATORS = 1 << 2,
  UU_URL_SPECIAL_CHARS_EXCEPT_PATH_SEPARATORS = 1 << 3,
  UU_SPOOFING_AND_CONTROL_CHARS = 1 << 4,
  UU_REPLACE_PLUS_WITH_SPACE = 1 << 5,
} cef_uri_unescape_rule_t;

inline cef_json_writer_options_t operator|(cef_json_writer_options_t a,
                                           cef_json_writer_options_t b) {
  return static_cast<cef_json_writer_options_t>(static_cast<int>(a) | static_cast<int>(b));
}
inline cef_json_parser_options_t operator|(cef_json_parser_options_t a,
                                           cef_json_parser_options_t b) {
  return static_cast<cef_json_parser_options_t>(static_cast<int>(a) | static_cast<int>(b));
}
inline cef_uri_unescape_rule_t operator|(cef_uri_unescape_rule_t a, cef_uri_unescape_rule_t b) {
  return static_cast<cef_uri_unescape_rule_t>(static_cast<int>(a) | static_cast<int>(b));
}

// Calendar time in UTC.
typedef struct _cef_time_t {
  int year;          // four digits, e.g. 2007
  int month;         // 1 = January .. 12
  int day_of_week;   // 0 = Sunday .. 6
  int day_of_month;  // 1 .. 31
  int hour;          // 0 .. 23
  int minute;        // 0 .. 59
  int second;        // 0 .. 59 (60 for a leap second)
  int millisecond;   // 0 .. 999
} cef_time_t;

// The engine's time wrapper: cef_time_t with conversions to and from time_t and
// seconds since the epoch as a double. All conversions are in UTC.
class CefTime : public cef_time_t {
 public:
  CefTime() { Clear(); }
  CefTime(const cef_time_t& r) : cef_time_t(r) {}  // NOLINT(runtime/explicit)
  explicit CefTime(time_t r) { SetTimeT(r); }
  explicit CefTime(double r) { SetDoubleT(r); }

  void Clear() {
    year = month = day_of_week = day_of_month = hour = minute = second = millisecond = 0;
  }
  bool IsEmpty() const {
    return year == 0 && month == 0 && day_of_month == 0 && hour == 0 && minute == 0 &&
           second == 0 && millisecond == 0;
  }

  void SetTimeT(time_t r) {
    struct tm t;
    if (!gmtime_r(&r, &t)) {
      Clear();
      return;
    }
    year = t.tm_year + 1900;
    month = t.tm_mon + 1;
    day_of_week = t.tm_wday;
    day_of_month = t.tm_mday;
    hour = t.tm_hour;
    minute = t.tm_min;
    second = t.tm_sec;
    millisecond = 0;
  }
  time_t GetTimeT() const {
    struct tm t = {};
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day_of_month;
    t.tm_hour = hour;
    t.tm_min = minute;
    t.tm_sec = second;
    return timegm(&t);
  }

  // Seconds since the epoch with fractions (milliseconds).
  void SetDoubleT(double r) {
    double whole = std::floor(r);
    SetTimeT(static_cast<time_t>(whole));
    int ms = static_cast<int>((r - whole) * 1000.0 + 0.5);
    if (ms > 999) ms = 999;
    millisecond = ms;
  }
  double GetDoubleT() const {
    return static_cast<double>(GetTimeT()) + static_cast<double>(millisecond) / 1000.0;
  }

  void Now() {
    struct timespec ts;
    clock_gettime(CLOCK_REALTIME, &ts);
    SetTimeT(ts.tv_sec);
    millisecond = static_cast<int>(ts.tv_nsec / 1000000);
  }

  // Milliseconds from |from| to |to|.
  static long long Delta(const CefTime& from, const CefTime& to) {
    return static_cast<long long>((to.GetDoubleT() - from.GetDoubleT()) * 1000.0);
  }
};

#endif  // CEF_INCLUDE_INTERNAL_CEF_TYPES_H_
