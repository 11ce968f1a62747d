/*
 * Turns a message's log entries into one script array. Create writes them as JSON text, which
 * Parse hands to the page's JSON.parse; if an entry is not a list of strings, or Parse gives null,
 * the text is discarded and ConvertEach starts again from the arguments.
 */
#include "shared/ui/LogEntryArray.h"

#include <string>

#include "shared/ui/SystemUtils.h"

namespace {

void AppendQuoted(const std::u16string& text, std::u16string& json) {
  static const char16_t kHex[] = u"0123456789abcdef";
  json += u'"';
  for (char16_t c : text) {
    if (c == u'"' || c == u'\\') {
      json += u'\\';
      json += c;
    } else if (c < 0x20) {
      json += u"\\u00";
      json += kHex[c >> 4];
      json += kHex[c & 0xF];
    } else {
      json += c;
    }
  }
  json += u'"';
}

}  // namespace

CefRefPtr<CefV8Value> LogEntryArray::Create(CefRefPtr<CefListValue> arguments, size_t first) {
  const size_t size = arguments->GetSize();
  // Guards the unsigned subtraction: size 5 and first 2 give 3, while size 1 and first 2 give 0
  // instead of wrapping round.
  const size_t count = size > first ? size - first : 0;
  std::u16string json = u"[";
  for (size_t i = first; i < size; ++i) {
    if (i > first) json += u',';
    if (arguments->GetType(i) != VTYPE_LIST || !AppendJson(arguments->GetList(i), json)) {
      return ConvertEach(arguments, first);
    }
  }
  json += u']';
  CefRefPtr<CefV8Value> parsed = Parse(json, static_cast<int>(count));
  return parsed ? parsed : ConvertEach(arguments, first);
}

bool LogEntryArray::AppendJson(CefRefPtr<CefListValue> entry, std::u16string& json) {
  json += u'[';
  for (size_t j = 0; j < entry->GetSize(); ++j) {
    // On false the text already appended stays half written, so the caller must not parse it.
    if (entry->GetType(j) != VTYPE_STRING) return false;
    if (j) json += u',';
    AppendQuoted(entry->GetString(j).str(), json);
  }
  json += u']';
  return true;
}

CefRefPtr<CefV8Value> LogEntryArray::Parse(const std::u16string& json, int expectedLength) {
  CefRefPtr<CefV8Context> context = CefV8Context::GetCurrentContext();
  if (!context) return nullptr;
  CefRefPtr<CefV8Value> jsonObject = context->GetGlobal()->GetValue("JSON");
  CefRefPtr<CefV8Value> parse = jsonObject ? jsonObject->GetValue("parse") : nullptr;
  if (!parse || !parse->IsFunction()) return nullptr;
  CefRefPtr<CefV8Value> parsed = parse->ExecuteFunction(jsonObject, {CefV8Value::CreateString(json)});
  // A null result, as from a parser that throws, is refused like a non-array or a wrong length,
  // which sends Create to ConvertEach.
  if (!parsed || !parsed->IsArray() || parsed->GetArrayLength() != expectedLength) return nullptr;
  return parsed;
}

CefRefPtr<CefV8Value> LogEntryArray::ConvertEach(CefRefPtr<CefListValue> arguments, size_t first) {
  const size_t size = arguments->GetSize();
  const int count = size > first ? static_cast<int>(size - first) : 0;
  CefRefPtr<CefV8Value> array = CefV8Value::CreateArray(count);
  for (int i = 0; i < count; ++i) {
    array->SetValue(i, ConvertValueToV8Value(arguments->GetValue(first + i)));
  }
  return array;
}
