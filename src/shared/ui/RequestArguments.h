#ifndef SHARED_UI_REQUESTARGUMENTS_H_
#define SHARED_UI_REQUESTARGUMENTS_H_

#include <string>
#include <vector>

#include "include/cef_values.h"

// What a request's argument list must hold before its handler reads it. The renderer passes the
// page's values through unchecked, so a list of the wrong shape is refused here instead of being
// read as zeros and empty strings.
class RequestArguments {
 public:
  enum class Kind {
    Int,
    Bool,
    String,
    Dictionary,
    List,
    // A list whose every element is a string.
    StringList,
    // A list whose every element is a dictionary.
    DictionaryList,
    // Any value, null included; still counted.
    Any,
  };

  // |required| elements must be there; up to |optional| more may follow, each of its kind.
  RequestArguments(std::vector<Kind> required, std::vector<Kind> optional = {});

  // Empty when |arguments| fits; otherwise what is wrong, for the log.
  std::string Check(CefRefPtr<CefListValue> arguments) const;

  // "an integer", "a list of strings"...
  static const char* KindName(Kind kind);
  static bool IsOfKind(CefRefPtr<CefListValue> list, size_t index, Kind kind);

 private:
  std::vector<Kind> required;
  std::vector<Kind> optional;
};

#endif  // SHARED_UI_REQUESTARGUMENTS_H_
