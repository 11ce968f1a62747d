/*
 * Compares an argument list with the kinds a request declares, first by count and then element by
 * element, and describes the first mismatch in words. An empty text means the list fits, so a
 * handler may then read its positions without testing them again. Only count and type are judged;
 * the range or meaning of a value is left to the handler.
 */
#include "shared/ui/RequestArguments.h"

#include <utility>

namespace {

// True for an empty list, so an empty list passes both as a list of strings and as a list of
// dictionaries.
bool AllOfType(CefRefPtr<CefListValue> list, CefValueType type) {
  for (size_t i = 0; i < list->GetSize(); ++i) {
    if (list->GetType(i) != type) return false;
  }
  return true;
}

}  // namespace

RequestArguments::RequestArguments(std::vector<Kind> required, std::vector<Kind> optional)
    : required(std::move(required)), optional(std::move(optional)) {}

const char* RequestArguments::KindName(Kind kind) {
  switch (kind) {
    case Kind::Int:
      return "an integer";
    case Kind::Bool:
      return "a boolean";
    case Kind::String:
      return "a string";
    case Kind::Dictionary:
      return "a dictionary";
    case Kind::List:
      return "a list";
    case Kind::StringList:
      return "a list of strings";
    case Kind::DictionaryList:
      return "a list of dictionaries";
    case Kind::Any:
      return "a value";
  }
  return "a value";
}

// The type must match exactly: a value held as a double is not an integer. An index past the end
// has the invalid type and so fits no kind.
bool RequestArguments::IsOfKind(CefRefPtr<CefListValue> list, size_t index, Kind kind) {
  CefValueType type = list->GetType(index);
  switch (kind) {
    case Kind::Int:
      return type == VTYPE_INT;
    case Kind::Bool:
      return type == VTYPE_BOOL;
    case Kind::String:
      return type == VTYPE_STRING;
    case Kind::Dictionary:
      return type == VTYPE_DICTIONARY;
    case Kind::List:
      return type == VTYPE_LIST;
    case Kind::StringList:
      return type == VTYPE_LIST && AllOfType(list->GetList(index), VTYPE_STRING);
    case Kind::DictionaryList:
      return type == VTYPE_LIST && AllOfType(list->GetList(index), VTYPE_DICTIONARY);
    case Kind::Any:
      // A null value has a type of its own, so it passes here.
      return type != VTYPE_INVALID;
  }
  return false;
}

std::string RequestArguments::Check(CefRefPtr<CefListValue> arguments) const {
  if (!arguments) return "no argument list";
  size_t count = arguments->GetSize();
  // With an integer and a string required and one optional value, 2 or 3 arguments pass, while 4
  // give "4 arguments where 2 to 3 are expected".
  if (count < required.size() || count > required.size() + optional.size()) {
    std::string expected = std::to_string(required.size());
    if (!optional.empty()) expected += " to " + std::to_string(required.size() + optional.size());
    return std::to_string(count) + " arguments where " + expected + " are expected";
  }
  for (size_t i = 0; i < count; ++i) {
    // Optional kinds continue where the required ones end: with two required, argument 2 is held
    // against optional[0].
    Kind kind = i < required.size() ? required[i] : optional[i - required.size()];
    if (!IsOfKind(arguments, i, kind)) {
      return "argument " + std::to_string(i) + " is not " + KindName(kind);
    }
  }
  return std::string();
}
