#ifndef SHARED_UI_LOGENTRYARRAY_H_
#define SHARED_UI_LOGENTRYARRAY_H_

#include <cstddef>

#include "include/cef_v8.h"
#include "include/cef_values.h"

// The log entries of a "game_instance_log" as one script array for the page's listener: one
// array of strings per entry, in message order. A busy game sends hundreds of thousands of
// entries per message, and a script value made one by one for each of their strings costs more
// than the rest of the delivery, so entries made of strings only reach the page through one
// JSON text and the script engine's own parser. Anything else, or a parser the page replaced,
// is converted value by value. Render thread, inside the listener's entered context.
class LogEntryArray {
 public:
  // The elements of |arguments| from index |first| on.
  static CefRefPtr<CefV8Value> Create(CefRefPtr<CefListValue> arguments, size_t first);

 private:
  static bool AppendJson(CefRefPtr<CefListValue> entry, std::u16string& json);
  static CefRefPtr<CefV8Value> Parse(const std::u16string& json, int expectedLength);
  static CefRefPtr<CefV8Value> ConvertEach(CefRefPtr<CefListValue> arguments, size_t first);
};

#endif  // SHARED_UI_LOGENTRYARRAY_H_
