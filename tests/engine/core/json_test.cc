// JSON: number typing, RFC trailing commas, errors, writer options, round trips.
#include <string>

#include "gtest/gtest.h"
#include "include/cef_parser.h"

namespace {

// The text is a bare number that the test wraps in a list before parsing, and the value is what
// GetDouble must return whichever type was chosen.
struct NumberCase {
  const char* json;
  cef_value_type_t type;
  double value;
};

class JsonNumberTyping : public ::testing::TestWithParam<NumberCase> {};

TEST_P(JsonNumberTyping, IntWithinInt32ElseDouble) {
  const NumberCase& c = GetParam();
  CefRefPtr<CefValue> v = CefParseJSON(std::string("[") + c.json + "]", JSON_PARSER_RFC);
  ASSERT_TRUE(v) << c.json;
  CefRefPtr<CefListValue> l = v->GetList();
  ASSERT_TRUE(l);
  EXPECT_EQ(l->GetType(0), c.type) << c.json;
  EXPECT_EQ(l->GetDouble(0), c.value) << c.json;
  // GetDouble also reads an int, so it serves both types above. The int check is limited to int
  // cases because casting a double outside the int range is undefined.
  if (c.type == VTYPE_INT) {
    EXPECT_EQ(l->GetInt(0), static_cast<int>(c.value));
  }
}

// The pairs around 2147483647 and -2147483648 pin both edges: one step further out becomes a
// double. Spelling matters too, as "1.0" and "1e2" are doubles although their values are whole.
// 18446744073709551616 is 2 to the power 64, too big for a 64-bit integer but exact as a double.
INSTANTIATE_TEST_SUITE_P(Cases, JsonNumberTyping,
                         ::testing::Values(NumberCase{"0", VTYPE_INT, 0},
                                           NumberCase{"-0", VTYPE_INT, 0},
                                           NumberCase{"42", VTYPE_INT, 42},
                                           NumberCase{"-17", VTYPE_INT, -17},
                                           NumberCase{"2147483647", VTYPE_INT, 2147483647.0},
                                           NumberCase{"-2147483648", VTYPE_INT, -2147483648.0},
                                           NumberCase{"2147483648", VTYPE_DOUBLE, 2147483648.0},
                                           NumberCase{"-2147483649", VTYPE_DOUBLE, -2147483649.0},
                                           NumberCase{"12345678901234", VTYPE_DOUBLE,
                                                      12345678901234.0},
                                           NumberCase{"18446744073709551616", VTYPE_DOUBLE,
                                                      18446744073709551616.0},
                                           NumberCase{"1.0", VTYPE_DOUBLE, 1.0},
                                           NumberCase{"1.5", VTYPE_DOUBLE, 1.5},
                                           NumberCase{"1e2", VTYPE_DOUBLE, 100.0},
                                           NumberCase{"-2.5E-1", VTYPE_DOUBLE, -0.25},
                                           NumberCase{"0.5e+3", VTYPE_DOUBLE, 500.0}));

// The raw literal leaves the backslashes alone, so the parser and not the C++ compiler decodes the
// escapes in "s".
TEST(JsonTest, ParsesAllTypes) {
  CefRefPtr<CefValue> v = CefParseJSON(
      R"({"s":"t\u00e9\n","b":true,"f":false,"n":null,"l":[1,"+01.\"-",{"k":[]}],"d":{"z":1.5}})",
      JSON_PARSER_RFC);
  ASSERT_TRUE(v);
  ASSERT_EQ(v->GetType(), VTYPE_DICTIONARY);
  CefRefPtr<CefDictionaryValue> d = v->GetDictionary();
  EXPECT_EQ(d->GetString("s").ToString16(), u"t\u00e9\n");
  EXPECT_TRUE(d->GetBool("b"));
  // The type is checked because GetBool would return false for an absent key as well.
  EXPECT_EQ(d->GetType("f"), VTYPE_BOOL);
  EXPECT_EQ(d->GetType("n"), VTYPE_NULL);
  EXPECT_EQ(d->GetList("l")->GetSize(), 3u);
  // Number-like text inside a string is not a number.
  EXPECT_EQ(d->GetList("l")->GetString(1).ToString(), "+01.\"-");
  EXPECT_EQ(d->GetList("l")->GetDictionary(2)->GetList("k")->GetSize(), 0u);
  EXPECT_EQ(d->GetDictionary("d")->GetDouble("z"), 1.5);
}

TEST(JsonTest, SimpleRoots) {
  EXPECT_EQ(CefParseJSON("3", JSON_PARSER_RFC)->GetInt(), 3);
  EXPECT_EQ(CefParseJSON(" \"x\" ", JSON_PARSER_RFC)->GetString().ToString(), "x");
  EXPECT_EQ(CefParseJSON("null", JSON_PARSER_RFC)->GetType(), VTYPE_NULL);
  // The three leading bytes are the UTF-8 byte order mark, which is skipped before the root is
  // read.
  EXPECT_EQ(CefParseJSON("\xEF\xBB\xBF{}", JSON_PARSER_RFC)->GetType(), VTYPE_DICTIONARY);
}

// Two escapes join into one character: D83D gives 3D shifted left by ten bits, DE00 gives 200, and
// with 10000 added the result is 1F600 (all hexadecimal). That is four bytes in UTF-8, where
// converting each half separately would give invalid text.
TEST(JsonTest, SurrogatePairEscapes) {
  CefRefPtr<CefValue> v = CefParseJSON(R"(["\ud83d\ude00"])", JSON_PARSER_RFC);
  ASSERT_TRUE(v);
  EXPECT_EQ(v->GetList()->GetString(0).ToString(), "\xF0\x9F\x98\x80");
}

// The name becomes part of the generated test's name, so it must be unique and hold only letters,
// digits and underscores.
struct ErrorCase {
  const char* name;
  const char* json;
  int options;
  cef_json_parser_error_t code;
};

class JsonErrors : public ::testing::TestWithParam<ErrorCase> {};

TEST_P(JsonErrors, GiveNullCodeAndMessage) {
  const ErrorCase& c = GetParam();
  // Starts at the success value, so a parser that failed without setting the code would not match
  // the expected error.
  cef_json_parser_error_t code = JSON_NO_ERROR;
  CefString message;
  CefRefPtr<CefValue> v = CefParseJSONAndReturnError(
      c.json, static_cast<cef_json_parser_options_t>(c.options), code, message);
  EXPECT_FALSE(v) << c.json;
  EXPECT_EQ(code, c.code) << c.json << " -> " << message.ToString();
  EXPECT_FALSE(message.empty());
  // The short form must refuse the same text under the same options, so the two entry points
  // cannot drift apart.
  EXPECT_FALSE(CefParseJSON(c.json, static_cast<cef_json_parser_options_t>(c.options)));
}

// The lenient cases show how narrow that option is: it accepts one comma before a closing bracket,
// not an empty place as in "[1,,2]", and it does not excuse a bad number. The "too_deep" text is
// also left unclosed, so the nesting limit has to be reported before the end of input is reached.
INSTANTIATE_TEST_SUITE_P(
    Cases, JsonErrors,
    ::testing::Values(
        ErrorCase{"trailing_comma_list", "[1,2,]", JSON_PARSER_RFC, JSON_TRAILING_COMMA},
        ErrorCase{"trailing_comma_dict", "{\"a\":1,}", JSON_PARSER_RFC, JSON_TRAILING_COMMA},
        ErrorCase{"trailing_comma_nested", "{\"a\":[1,\n ],\"b\":2}", JSON_PARSER_RFC,
                  JSON_TRAILING_COMMA},
        ErrorCase{"data_after_root", "{} x", JSON_PARSER_RFC, JSON_UNEXPECTED_DATA_AFTER_ROOT},
        ErrorCase{"two_roots", "1 2", JSON_PARSER_RFC, JSON_UNEXPECTED_DATA_AFTER_ROOT},
        ErrorCase{"bad_escape", "[\"\\q\"]", JSON_PARSER_RFC, JSON_INVALID_ESCAPE},
        ErrorCase{"unquoted_key", "{a:1}", JSON_PARSER_RFC, JSON_UNQUOTED_DICTIONARY_KEY},
        ErrorCase{"empty", "", JSON_PARSER_RFC, JSON_UNEXPECTED_TOKEN},
        ErrorCase{"close_only", "]", JSON_PARSER_RFC, JSON_UNEXPECTED_TOKEN},
        ErrorCase{"bad_literal", "[nul]", JSON_PARSER_RFC, JSON_SYNTAX_ERROR},
        ErrorCase{"unterminated", "[1, 2", JSON_PARSER_RFC, JSON_SYNTAX_ERROR},
        ErrorCase{"missing_colon", "{\"a\" 1}", JSON_PARSER_RFC, JSON_SYNTAX_ERROR},
        ErrorCase{"double_comma_lenient", "[1,,2]", JSON_PARSER_ALLOW_TRAILING_COMMAS,
                  JSON_UNEXPECTED_TOKEN},
        ErrorCase{"lone_minus", "[-]", JSON_PARSER_RFC, JSON_SYNTAX_ERROR},
        ErrorCase{"leading_zero", "{\"size\":01}", JSON_PARSER_RFC, JSON_SYNTAX_ERROR},
        ErrorCase{"plus_sign", "[+1]", JSON_PARSER_RFC, JSON_SYNTAX_ERROR},
        ErrorCase{"point_without_fraction", "[1.]", JSON_PARSER_RFC, JSON_SYNTAX_ERROR},
        ErrorCase{"exponent_without_digits", "[1e]", JSON_PARSER_RFC, JSON_SYNTAX_ERROR},
        ErrorCase{"bad_number_lenient", "[\"0\",-,]", JSON_PARSER_ALLOW_TRAILING_COMMAS,
                  JSON_SYNTAX_ERROR},
        ErrorCase{"too_deep",
                  "[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[["
                  "[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[["
                  "[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[["
                  "]",
                  JSON_PARSER_RFC, JSON_TOO_MUCH_NESTING}),
    [](const ::testing::TestParamInfo<ErrorCase>& info) { return info.param.name; });

TEST(JsonTest, TrailingCommaMessageHasPosition) {
  cef_json_parser_error_t code;
  CefString message;
  EXPECT_FALSE(CefParseJSONAndReturnError("[1,\n 2,]", JSON_PARSER_RFC, code, message));
  EXPECT_EQ(code, JSON_TRAILING_COMMA);
  // Counting from 1, the second line is a space, the digit 2 and then the comma in column 3, so
  // the position names the comma and not the bracket after it.
  EXPECT_EQ(message.ToString(), "Line: 2, column: 3, Trailing comma not allowed.");
}

// Has a trailing comma in both the list and the dictionary around it. The size stays 2, so the
// comma adds no empty element.
TEST(JsonTest, TrailingCommasAllowedWhenAsked) {
  CefRefPtr<CefValue> v = CefParseJSON("{\"a\":[1,2,],}", JSON_PARSER_ALLOW_TRAILING_COMMAS);
  ASSERT_TRUE(v);
  EXPECT_EQ(v->GetDictionary()->GetList("a")->GetSize(), 2u);
}

TEST(JsonTest, ValidJsonGivesNoError) {
  // Both outputs begin with leftovers from a supposed earlier failure; success must overwrite them
  // and not merely leave them alone.
  cef_json_parser_error_t code = JSON_SYNTAX_ERROR;
  CefString message("stale");
  EXPECT_TRUE(CefParseJSONAndReturnError("{\"a\":1}", JSON_PARSER_RFC, code, message));
  EXPECT_EQ(code, JSON_NO_ERROR);
  EXPECT_TRUE(message.empty());
}

// The writer takes a CefValue, so a dictionary root needs this holder around it.
CefRefPtr<CefValue> Wrap(CefRefPtr<CefDictionaryValue> d) {
  CefRefPtr<CefValue> v = CefValue::Create();
  v->SetDictionary(d);
  return v;
}

TEST(JsonTest, WriterDoubleTypePreservation) {
  CefRefPtr<CefListValue> l = CefListValue::Create();
  l->SetDouble(0, 1.0);
  l->SetDouble(1, 0.5);
  l->SetInt(2, 3);
  l->SetDouble(3, -0.25);
  l->SetDouble(4, 1e21);
  l->SetDouble(5, 1e20);
  l->SetDouble(6, 1.5e-7);
  CefRefPtr<CefValue> v = CefValue::Create();
  v->SetList(l);
  // Whole doubles get ".0" so that they parse back as doubles, while int 3 stays bare. 1e20 is
  // written out in full, and from 1e21 the exponent form takes over, which already marks a double.
  EXPECT_EQ(CefWriteJSON(v, JSON_WRITER_DEFAULT).ToString(),
            "[1.0,0.5,3,-0.25,1e+21,100000000000000000000.0,1.5e-7]");
  // Only 1.0 changes, to 1. The written-out 1e20 keeps its ".0" even with this option.
  EXPECT_EQ(CefWriteJSON(v, JSON_WRITER_OMIT_DOUBLE_TYPE_PRESERVATION).ToString(),
            "[1,0.5,3,-0.25,1e+21,100000000000000000000.0,1.5e-7]");
}

TEST(JsonTest, WriterEscapesAndSortsKeys) {
  CefRefPtr<CefDictionaryValue> d = CefDictionaryValue::Create();
  d->SetString("z", "a\"b\\c\n<\x01\xC3\xA9");
  d->SetBool("a", true);
  d->SetNull("m");
  EXPECT_EQ(CefWriteJSON(Wrap(d), JSON_WRITER_DEFAULT).ToString(),
            "{\"a\":true,\"m\":null,\"z\":\"a\\\"b\\\\c\\n\\u003C\\u0001\xC3\xA9\"}");
}

TEST(JsonTest, WriterPrettyPrint) {
  CefRefPtr<CefDictionaryValue> d = CefDictionaryValue::Create();
  d->SetInt("a", 1);
  CefRefPtr<CefListValue> l = CefListValue::Create();
  l->SetInt(0, 1);
  l->SetString(1, "x");
  d->SetList("b", l);
  CefRefPtr<CefDictionaryValue> inner = CefDictionaryValue::Create();
  inner->SetBool("c", false);
  d->SetDictionary("d", inner);
  // Each level is indented by three spaces, a list stays on one line with spaces inside its
  // brackets, and the text ends with a newline.
  EXPECT_EQ(CefWriteJSON(Wrap(d), JSON_WRITER_PRETTY_PRINT).ToString(),
            "{\n"
            "   \"a\": 1,\n"
            "   \"b\": [ 1, \"x\" ],\n"
            "   \"d\": {\n"
            "      \"c\": false\n"
            "   }\n"
            "}\n");
}

TEST(JsonTest, WriterBinaryValues) {
  CefRefPtr<CefDictionaryValue> d = CefDictionaryValue::Create();
  d->SetInt("a", 1);
  d->SetBinary("bin", CefBinaryValue::Create("x", 1));
  // By default one binary value makes the whole result empty, not just its own entry. With the
  // omit option the key goes too, leaving no trace of "bin".
  EXPECT_TRUE(CefWriteJSON(Wrap(d), JSON_WRITER_DEFAULT).empty());
  EXPECT_EQ(CefWriteJSON(Wrap(d), JSON_WRITER_OMIT_BINARY_VALUES).ToString(), "{\"a\":1}");
}

TEST(JsonTest, RoundTripKeepsTypes) {
  // The text is already in the writer's own form, with sorted keys and ".0" on whole doubles, so
  // the output can be compared character for character. 3000000000.0 lies beyond the int range,
  // and "d" and "i" differ only in type.
  const char* text =
      "{\"big\":3000000000.0,\"d\":2.0,\"i\":2,\"l\":[true,null,\"s\",-1],\"u\":\"\xE2\x82\xAC\"}";
  CefRefPtr<CefValue> v = CefParseJSON(text, JSON_PARSER_RFC);
  ASSERT_TRUE(v);
  EXPECT_EQ(v->GetDictionary()->GetType("d"), VTYPE_DOUBLE);
  EXPECT_EQ(v->GetDictionary()->GetType("i"), VTYPE_INT);
  CefString written = CefWriteJSON(v, JSON_WRITER_DEFAULT);
  EXPECT_EQ(written.ToString(), text);
  CefRefPtr<CefValue> again = CefParseJSON(written, JSON_PARSER_RFC);
  ASSERT_TRUE(again);
  // Equal text alone would not show that the types survived, so the value parsed from the output
  // is compared with the first one too.
  EXPECT_TRUE(again->IsEqual(v));
}

// A missing value gives empty text, unlike a value of null type, which WriterEscapesAndSortsKeys
// shows being written as null.
TEST(JsonTest, NullWritesNothing) {
  EXPECT_TRUE(CefWriteJSON(nullptr, JSON_WRITER_DEFAULT).empty());
}

}  // namespace
