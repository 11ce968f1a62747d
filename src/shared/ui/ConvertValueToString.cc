// Apart from the script conversions of SystemUtils.cc: the browser process flattens a page's
// argument substitutions with it, and must not pull the script engine in with it.
#include "shared/ui/SystemUtils.h"

std::string ConvertValueToString(CefRefPtr<CefValue> value) {
  if (!value) return std::string();
  switch (value->GetType()) {
    case VTYPE_BOOL:
      return value->GetBool() ? "true" : "false";
    case VTYPE_INT:
      return std::to_string(value->GetInt());
    case VTYPE_DOUBLE:
      return std::to_string(value->GetDouble());
    case VTYPE_STRING:
      return value->GetString().ToString();
    default:
      return std::string();
  }
}
