#ifndef SHARED_UI_SYSTEMUTILS_H_
#define SHARED_UI_SYSTEMUTILS_H_

#include <string>

#include "include/cef_browser.h"
#include "include/cef_v8.h"
#include "include/cef_values.h"

// Conversions between the page's script values and the generic values that process messages
// carry. The script side needs an entered context on the render thread.

// Script values nested deeper than this, or an object met again inside itself, convert as
// null: pages are outside input and the conversion must not run off the stack.
constexpr int kMaxScriptValueDepth = 64;

CefRefPtr<CefValue> ConvertV8ValueToValue(CefRefPtr<CefV8Value> value);
CefRefPtr<CefV8Value> ConvertValueToV8Value(CefRefPtr<CefValue> value);
// UTF-8 text of a scalar; empty for null, binary, containers and a null reference.
std::string ConvertValueToString(CefRefPtr<CefValue> value);
int CreateUniqueId(CefRefPtr<CefBrowser> browser);

#endif  // SHARED_UI_SYSTEMUTILS_H_
