// The text form of generic values that the browser host gives the game's placeholders, and
// the unused id helper.
#include <gtest/gtest.h>

#include "include/cef_values.h"
#include "shared/ui/SystemUtils.h"

namespace {

// Creates and fills a value in one expression, so that each row of the table below can be written
// inline. A value from Create that is never set has the invalid type.
CefRefPtr<CefValue> Value(const std::function<void(CefRefPtr<CefValue>)>& set) {
  CefRefPtr<CefValue> value = CefValue::Create();
  set(value);
  return value;
}

TEST(SystemUtilsTest, ValuesConvertToText) {
  // Doubles are printed with six decimals, so 1.5 becomes "1.500000". Null, lists, dictionaries,
  // binaries and unset values have no text form and give an empty string, the same as a real empty
  // string.
  const struct {
    CefRefPtr<CefValue> value;
    std::string text;
  } cases[] = {
      {Value([](CefRefPtr<CefValue> v) { v->SetBool(true); }), "true"},
      {Value([](CefRefPtr<CefValue> v) { v->SetBool(false); }), "false"},
      {Value([](CefRefPtr<CefValue> v) { v->SetInt(-3); }), "-3"},
      {Value([](CefRefPtr<CefValue> v) { v->SetInt(7); }), "7"},
      {Value([](CefRefPtr<CefValue> v) { v->SetDouble(1.5); }), "1.500000"},
      {Value([](CefRefPtr<CefValue> v) { v->SetDouble(2.5); }), "2.500000"},
      {Value([](CefRefPtr<CefValue> v) { v->SetString("t\xC3\xA9"); }), "t\xC3\xA9"},
      {Value([](CefRefPtr<CefValue> v) { v->SetString(""); }), ""},
      {Value([](CefRefPtr<CefValue> v) { v->SetNull(); }), ""},
      {Value([](CefRefPtr<CefValue> v) { v->SetList(CefListValue::Create()); }), ""},
      {Value([](CefRefPtr<CefValue> v) { v->SetDictionary(CefDictionaryValue::Create()); }), ""},
      {Value([](CefRefPtr<CefValue> v) { v->SetBinary(CefBinaryValue::Create("ab", 2)); }), ""},
      {CefValue::Create(), ""},
      {nullptr, ""},
  };
  for (const auto& c : cases) {
    // The last row passes a null pointer, so the conversion must check the reference before asking
    // for its type.
    EXPECT_EQ(ConvertValueToString(c.value), c.text);
  }
}

}  // namespace
