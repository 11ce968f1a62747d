/*
 * Converts between UTF-16, UTF-8 and JavaScriptCore strings, with ScriptString owning one string
 * reference. The constructors funnel into the UTF-16 one, and Adopt takes a reference the caller
 * already owns. Values are first turned into a script string, then copied out, so the results do
 * not depend on the script engine's memory.
 */
#include "src/renderer/script_string.h"

#include <utility>
#include <vector>

namespace cefengine {

// The casts between JSChar and char16_t pointers below rely on this.
static_assert(sizeof(JSChar) == sizeof(char16_t), "script strings are UTF-16");

ScriptString::ScriptString(const std::u16string& text)
    : string_(JSStringCreateWithCharacters(reinterpret_cast<const JSChar*>(text.data()),
                                           text.size())) {}

ScriptString::ScriptString(const CefString& text) : ScriptString(text.str()) {}

// The script engine's own UTF-8 reader gives an empty string for any invalid byte, which
// would silently drop a whole page script; the engine's conversion keeps the rest as U+FFFD.
ScriptString::ScriptString(const std::string& utf8) : ScriptString(UTF8ToUTF16(utf8)) {}

// Null becomes an empty string, because building a std::string from a null pointer is undefined.
ScriptString::ScriptString(const char* utf8) : ScriptString(std::string(utf8 ? utf8 : "")) {}

// No extra retain is made: the reference passes to the result, whose destructor releases it.
ScriptString ScriptString::Adopt(JSStringRef string) {
  ScriptString adopted;
  adopted.string_ = string;
  return adopted;
}

ScriptString::ScriptString(ScriptString&& other) noexcept
    : string_(std::exchange(other.string_, nullptr)) {}

ScriptString::~ScriptString() {
  if (string_) JSStringRelease(string_);
}

std::u16string ScriptString::ToUTF16() const { return ScriptStringToUTF16(string_); }

std::u16string ScriptStringToUTF16(JSStringRef string) {
  if (!string) return std::u16string();
  // The explicit length keeps embedded null characters.
  return std::u16string(reinterpret_cast<const char16_t*>(JSStringGetCharactersPtr(string)),
                        JSStringGetLength(string));
}

std::u16string ScriptValueToUTF16(JSContextRef ctx, JSValueRef value) {
  if (!value) return std::u16string();
  JSValueRef exception = nullptr;
  // Converting an object can run page code such as its toString and can throw. The exception is
  // dropped and the caller gets an empty string.
  JSStringRef string = JSValueToStringCopy(ctx, value, &exception);
  if (!string) return std::u16string();
  return ScriptString::Adopt(string).ToUTF16();
}

std::string ScriptValueToUTF8(JSContextRef ctx, JSValueRef value) {
  return UTF16ToUTF8(ScriptValueToUTF16(ctx, value));
}

JSValueRef MakeScriptString(JSContextRef ctx, const std::u16string& text) {
  ScriptString string(text);
  return JSValueMakeString(ctx, string.get());
}

JSValueRef MakeScriptString(JSContextRef ctx, const std::string& utf8) {
  return MakeScriptString(ctx, UTF8ToUTF16(utf8));
}

JSValueRef GetScriptProperty(JSContextRef ctx, JSObjectRef object, const char* name) {
  ScriptString key(name);
  JSValueRef exception = nullptr;
  JSValueRef value = JSObjectGetProperty(ctx, object, key.get(), &exception);
  // The exception goes no further, so callers cannot tell a throwing getter from a missing
  // property.
  if (exception || !value) return JSValueMakeUndefined(ctx);
  return value;
}

}  // namespace cefengine
