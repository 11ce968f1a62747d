// Conversions between the engine's strings and JavaScriptCore's strings and values.
#ifndef CEF_SRC_RENDERER_SCRIPT_STRING_H_
#define CEF_SRC_RENDERER_SCRIPT_STRING_H_

#include <JavaScriptCore/JavaScript.h>

#include <string>

#include "include/internal/cef_string.h"

namespace cefengine {

// Owns one JSStringRef.
class ScriptString {
 public:
  explicit ScriptString(const std::u16string& text);
  explicit ScriptString(const CefString& text);
  explicit ScriptString(const std::string& utf8);
  explicit ScriptString(const char* utf8);
  // Takes over a string that the caller owns.
  static ScriptString Adopt(JSStringRef string);
  ScriptString(ScriptString&& other) noexcept;
  ScriptString(const ScriptString&) = delete;
  ScriptString& operator=(const ScriptString&) = delete;
  ~ScriptString();

  JSStringRef get() const { return string_; }
  std::u16string ToUTF16() const;

 private:
  ScriptString() = default;
  JSStringRef string_ = nullptr;
};

std::u16string ScriptStringToUTF16(JSStringRef string);

// The script's String(value); an empty string when the conversion throws.
std::u16string ScriptValueToUTF16(JSContextRef ctx, JSValueRef value);
std::string ScriptValueToUTF8(JSContextRef ctx, JSValueRef value);

JSValueRef MakeScriptString(JSContextRef ctx, const std::u16string& text);
JSValueRef MakeScriptString(JSContextRef ctx, const std::string& utf8);

// Reads a property as a value; undefined when missing or when the getter throws.
JSValueRef GetScriptProperty(JSContextRef ctx, JSObjectRef object, const char* name);

}  // namespace cefengine

#endif  // CEF_SRC_RENDERER_SCRIPT_STRING_H_
