// Engine-internal helpers for values (for the process-message layer).
#ifndef CEF_SRC_VALUES_VALUES_INTERNAL_H_
#define CEF_SRC_VALUES_VALUES_INTERNAL_H_

#include "include/cef_values.h"

namespace cefengine {

// Read-only views sharing the data of |value| (setters on them, and on what is taken out of
// them, return false). Null in, null out.
CefRefPtr<CefListValue> MakeReadOnly(CefRefPtr<CefListValue> value);
CefRefPtr<CefDictionaryValue> MakeReadOnly(CefRefPtr<CefDictionaryValue> value);
CefRefPtr<CefValue> MakeReadOnly(CefRefPtr<CefValue> value);

}  // namespace cefengine

#endif  // CEF_SRC_VALUES_VALUES_INTERNAL_H_
