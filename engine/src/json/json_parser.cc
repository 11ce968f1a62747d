// CefParseJSON over jsoncpp, with the engine's number typing (an integer within int32 is
// INT, every other number DOUBLE), its error codes and messages.
#include <json/json.h>

#include <climits>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "include/cef_parser.h"
#include "src/base/utf8_append.h"

namespace {

// Given to jsoncpp as its stack limit. Going past it throws, which Parse turns into
// JSON_TOO_MUCH_NESTING.
const int kStackMaxDepth = 200;

const char* ErrorDescription(cef_json_parser_error_t code) {
  switch (code) {
    case JSON_NO_ERROR:
      return "";
    case JSON_INVALID_ESCAPE:
      return "Invalid escape sequence.";
    case JSON_SYNTAX_ERROR:
      return "Syntax error.";
    case JSON_UNEXPECTED_TOKEN:
      return "Unexpected token.";
    case JSON_TRAILING_COMMA:
      return "Trailing comma not allowed.";
    case JSON_TOO_MUCH_NESTING:
      return "Too much nesting.";
    case JSON_UNEXPECTED_DATA_AFTER_ROOT:
      return "Unexpected data after root element.";
    case JSON_UNSUPPORTED_ENCODING:
      return "Unsupported encoding. JSON must be UTF-8.";
    case JSON_UNQUOTED_DICTIONARY_KEY:
      return "Dictionary keys must be quoted.";
    default:
      return "Unknown error.";
  }
}

// A line and column of 0 stand for an unknown position, and the description is then given alone.
std::string FormatError(int line, int column, cef_json_parser_error_t code) {
  std::string desc = ErrorDescription(code);
  if (line || column)
    return "Line: " + std::to_string(line) + ", column: " + std::to_string(column) + ", " + desc;
  return desc;
}

// Sets each syntax rule explicitly instead of leaning on jsoncpp's defaults. With strictRoot off,
// a bare value such as 5 may be the root, and failIfExtra makes text after the root an error. A
// repeated key is not refused.
std::unique_ptr<Json::CharReader> MakeReader(bool allow_trailing_commas) {
  Json::CharReaderBuilder builder;
  builder["collectComments"] = false;
  builder["allowComments"] = false;
  builder["allowTrailingCommas"] = allow_trailing_commas;
  builder["strictRoot"] = false;
  builder["allowDroppedNullPlaceholders"] = false;
  builder["allowNumericKeys"] = false;
  builder["allowSingleQuotes"] = false;
  builder["stackLimit"] = kStackMaxDepth;
  builder["failIfExtra"] = true;
  builder["rejectDupKeys"] = false;
  builder["allowSpecialFloats"] = false;
  builder["skipBom"] = true;
  return std::unique_ptr<Json::CharReader>(builder.newCharReader());
}

// 0-based offset of a 1-based line/column in |text|.
size_t OffsetOf(const std::string& text, int line, int column) {
  size_t off = 0;
  for (int l = 1; l < line && off < text.size(); ++off) {
    if (text[off] == '\n') ++l;
  }
  off += static_cast<size_t>(column > 0 ? column - 1 : 0);
  return off;
}

void LineColumnOf(const std::string& text, size_t offset, int& line, int& column) {
  line = 1;
  column = 1;
  for (size_t k = 0; k < offset && k < text.size(); ++k) {
    if (text[k] == '\n') {
      ++line;
      column = 1;
    } else {
      ++column;
    }
  }
}

// The offset of the quote that closes the string opened at |open|; the end of |text| when
// the string is not closed.
size_t EndOfString(const std::string& text, size_t open) {
  for (size_t k = open + 1; k < text.size(); ++k) {
    if (text[k] == '\\') {
      // Steps over the escaped character, so that an escaped quote does not end the string and the
      // second of two backslashes does not escape what follows.
      ++k;
    } else if (text[k] == '"') {
      return k;
    }
  }
  return text.size();
}

// The offset of the first comma that is followed only by white space and a closing bracket,
// outside strings; npos when none.
size_t FindTrailingComma(const std::string& text) {
  for (size_t k = 0; k < text.size(); ++k) {
    const char c = text[k];
    if (c == '"') {
      // Jumps to the closing quote, and the loop's ++k then leaves the string. When the string is
      // not closed, k is the text's size and the loop ends.
      k = EndOfString(text, k);
    } else if (c == ',') {
      size_t j = k + 1;
      while (j < text.size() && (text[j] == ' ' || text[j] == '\t' || text[j] == '\n' ||
                                 text[j] == '\r'))
        ++j;
      if (j < text.size() && (text[j] == ']' || text[j] == '}')) return k;
    }
  }
  return std::string::npos;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

bool StartsNumber(char c) { return IsDigit(c) || c == '-' || c == '+' || c == '.'; }

bool InNumber(char c) { return StartsNumber(c) || c == 'e' || c == 'E'; }

// The number grammar of RFC 8259: -? (0 | [1-9][0-9]*) (.[0-9]+)? ([eE][+-]?[0-9]+)?
bool IsJsonNumber(std::string_view token) {
  size_t i = 0;
  // Takes a run of digits and tells whether there was at least one, as the grammar requires after
  // a point or an exponent.
  auto digits = [&] {
    const size_t start = i;
    while (i < token.size() && IsDigit(token[i])) ++i;
    return i > start;
  };
  if (i < token.size() && token[i] == '-') ++i;
  // A leading 0 has to stand alone. For "01" the scan stops at offset 1, where neither a point nor
  // an exponent follows, and the length test at the end fails.
  if (i < token.size() && token[i] == '0') {
    ++i;
  } else if (!digits()) {
    return false;
  }
  if (i < token.size() && token[i] == '.') {
    ++i;
    if (!digits()) return false;
  }
  if (i < token.size() && (token[i] == 'e' || token[i] == 'E')) {
    ++i;
    if (i < token.size() && (token[i] == '+' || token[i] == '-')) ++i;
    if (!digits()) return false;
  }
  return i == token.size();
}

// jsoncpp takes any run of digits, signs, points and exponent letters for a number, so "-"
// would read as 0 and "01", "+1" or "1." would pass. The offset of the first number outside
// strings that JSON does not allow; npos when none.
size_t FindMalformedNumber(const std::string& text) {
  for (size_t k = 0; k < text.size(); ++k) {
    const char c = text[k];
    if (c == '"') {
      k = EndOfString(text, k);
    } else if (StartsNumber(c)) {
      // The whole run is judged at once, so "1.2.3" is one malformed number and not two good ones.
      // An e starts no run, which is why the last letter of true and false is passed over.
      size_t end = k + 1;
      while (end < text.size() && InNumber(text[end])) ++end;
      if (!IsJsonNumber(std::string_view(text).substr(k, end - k))) return k;
      // The loop's ++k moves on to the character after the number.
      k = end - 1;
    }
  }
  return std::string::npos;
}

// jsoncpp reports errors as text only, so the position and the code are both read out of its
// wording, and a change in that wording changes the result here. The first test that matches
// decides. A message that fits none of them is a plain syntax error.
cef_json_parser_error_t ClassifyError(const std::string& text, const std::string& errs,
                                      int& line, int& column) {
  line = column = 0;
  size_t p = errs.find("Line ");
  if (p != std::string::npos) {
    // The 5 skips "Line " and the 7 below skips "Column ". When either is missing its number stays
    // 0.
    line = atoi(errs.c_str() + p + 5);
    size_t c = errs.find("Column ", p);
    if (c != std::string::npos) column = atoi(errs.c_str() + c + 7);
  }
  size_t nl = errs.find('\n');
  // Drops the first line, which holds the position, so that the phrases are looked for in the
  // description.
  std::string msg = nl == std::string::npos ? errs : errs.substr(nl + 1);
  const size_t off = OffsetOf(text, line, column);
  // A NUL stands for the end of the text in the tests below.
  const char at = off < text.size() ? text[off] : '\0';

  if (msg.find("Extra non-whitespace") != std::string::npos)
    return JSON_UNEXPECTED_DATA_AFTER_ROOT;
  if (msg.find("escape") != std::string::npos || msg.find("\\u") != std::string::npos ||
      msg.find("unicode") != std::string::npos)
    return JSON_INVALID_ESCAPE;
  // The message about a missing ':' names the object member too, but there the key was read, so it
  // is left to the general case.
  if (msg.find("object member name") != std::string::npos &&
      msg.find("Missing ':'") == std::string::npos) {
    // Something that looks like a name, a number or a single-quoted string stands where the key
    // should be, as the a in {a:1}.
    if ((at >= 'a' && at <= 'z') || (at >= 'A' && at <= 'Z') || at == '_' || at == '$' ||
        (at >= '0' && at <= '9') || at == '\'')
      return JSON_UNQUOTED_DICTIONARY_KEY;
    return JSON_SYNTAX_ERROR;
  }
  if (msg.find("value, object or array expected") != std::string::npos) {
    // A bracket, comma, colon or the end of the text stands where a value should be, as the second
    // comma in [1,,2]. Other characters, as the x in [x], are a syntax error.
    if (at == ']' || at == '}' || at == ',' || at == ':' || at == '\0')
      return JSON_UNEXPECTED_TOKEN;
    return JSON_SYNTAX_ERROR;
  }
  return JSON_SYNTAX_ERROR;
}

// Fills |dict| / |list| top-down, so that nothing is copied more than once.
void FillDictionary(const Json::Value& json, CefRefPtr<CefDictionaryValue> dict);
void FillList(const Json::Value& json, CefRefPtr<CefListValue> list);

// One body serves both containers: Key is a CefString for a dictionary and a size_t index for a
// list. Nested containers come back here through FillList and FillDictionary.
template <typename Container, typename Key>
void SetFromJson(const Json::Value& v, Container target, const Key& key) {
  switch (v.type()) {
    case Json::nullValue:
      target->SetNull(key);
      break;
    case Json::booleanValue:
      target->SetBool(key, v.asBool());
      break;
    case Json::intValue: {
      const Json::Int64 n = v.asInt64();
      // 2147483647 stays INT and 2147483648 becomes DOUBLE. A double holds integers exactly up to
      // 2^53, so larger ones may be rounded.
      if (n >= INT_MIN && n <= INT_MAX)
        target->SetInt(key, static_cast<int>(n));
      else
        target->SetDouble(key, static_cast<double>(n));
      break;
    }
    case Json::uintValue: {
      const Json::UInt64 n = v.asUInt64();
      // An unsigned value cannot be too small, so only the upper bound is tested.
      if (n <= static_cast<Json::UInt64>(INT_MAX))
        target->SetInt(key, static_cast<int>(n));
      else
        target->SetDouble(key, static_cast<double>(n));
      break;
    }
    case Json::realValue:
      // A number jsoncpp holds as real stays DOUBLE even when it is whole, so 1.0 does not become
      // INT.
      target->SetDouble(key, v.asDouble());
      break;
    case Json::stringValue: {
      const char* b = nullptr;
      const char* e = nullptr;
      v.getString(&b, &e);
      CefString s;
      s.FromString(b, static_cast<size_t>(e - b));
      target->SetString(key, s);
      break;
    }
    case Json::arrayValue: {
      target->SetList(key, CefListValue::Create());
      // The empty list has to be stored before this: what gets filled is the one the target holds,
      // not a separate list to be copied in later.
      FillList(v, target->GetList(key));
      break;
    }
    case Json::objectValue: {
      target->SetDictionary(key, CefDictionaryValue::Create());
      FillDictionary(v, target->GetDictionary(key));
      break;
    }
  }
}

void FillDictionary(const Json::Value& json, CefRefPtr<CefDictionaryValue> dict) {
  for (auto it = json.begin(); it != json.end(); ++it) {
    const char* end = nullptr;
    // The end pointer gives the key's length, so a key may contain a NUL.
    const char* name = it.memberName(&end);
    CefString key;
    key.FromString(name, static_cast<size_t>(end - name));
    SetFromJson(*it, dict, key);
  }
}

void FillList(const Json::Value& json, CefRefPtr<CefListValue> list) {
  const Json::ArrayIndex n = json.size();
  // The size is set once, and the loop then gives each slot its value.
  list->SetSize(n);
  for (Json::ArrayIndex k = 0; k < n; ++k) SetFromJson(json[k], list, static_cast<size_t>(k));
}

CefRefPtr<CefValue> ToCefValue(const Json::Value& root) {
  CefRefPtr<CefValue> value = CefValue::Create();
  switch (root.type()) {
    case Json::arrayValue: {
      value->SetList(CefListValue::Create());
      FillList(root, value->GetList());
      return value;
    }
    case Json::objectValue: {
      value->SetDictionary(CefDictionaryValue::Create());
      FillDictionary(root, value->GetDictionary());
      return value;
    }
    default: {
      // Reuse the container path for simple roots.
      CefRefPtr<CefListValue> holder = CefListValue::Create();
      SetFromJson(root, holder, static_cast<size_t>(0));
      // The copy stands by itself, while the holder is gone once this function returns.
      return holder->GetValue(0)->Copy();
    }
  }
}

// Parses strictly, then finds out what went wrong. Text that jsoncpp accepts still has to pass
// FindMalformedNumber. Text it refuses is tried again with trailing commas allowed, and only then
// goes to ClassifyError. On success code is JSON_NO_ERROR and message is empty; on an error the
// result is null.
CefRefPtr<CefValue> Parse(const std::string& text, cef_json_parser_options_t options,
                          cef_json_parser_error_t& code, std::string& message) {
  code = JSON_NO_ERROR;
  message.clear();
  const bool allow_trailing = (options & JSON_PARSER_ALLOW_TRAILING_COMMAS) != 0;
  Json::Value root;
  std::string errs;
  bool ok = false;
  try {
    ok = MakeReader(allow_trailing)->parse(text.data(), text.data() + text.size(), &root, &errs);
  } catch (const std::exception&) {
    // The exception brings no position that is used here, so the message is the description alone.
    code = JSON_TOO_MUCH_NESTING;
    message = ErrorDescription(code);
    return nullptr;
  }
  if (ok) {
    const size_t malformed = FindMalformedNumber(text);
    if (malformed == std::string::npos) return ToCefValue(root);
    int line, column;
    LineColumnOf(text, malformed, line, column);
    code = JSON_SYNTAX_ERROR;
    message = FormatError(line, column, code);
    return nullptr;
  }

  // With trailing commas allowed, such a comma cannot be the cause, so the second attempt is left
  // out.
  if (!allow_trailing) {
    // Refused only because of a trailing comma?
    Json::Value lenient;
    std::string ignored;
    bool lenient_ok = false;
    try {
      lenient_ok = MakeReader(true)->parse(text.data(), text.data() + text.size(), &lenient,
                                           &ignored);
    } catch (const std::exception&) {
    }
    const size_t comma = FindTrailingComma(text);
    if (lenient_ok && comma != std::string::npos) {
      int line, column;
      LineColumnOf(text, comma, line, column);
      code = JSON_TRAILING_COMMA;
      message = FormatError(line, column, code);
      return nullptr;
    }
  }
  int line, column;
  code = ClassifyError(text, errs, line, column);
  message = FormatError(line, column, code);
  return nullptr;
}

}  // namespace

CefRefPtr<CefValue> CefParseJSON(const CefString& json_string, cef_json_parser_options_t options) {
  cef_json_parser_error_t code;
  std::string message;
  return Parse(json_string.ToString(), options, code, message);
}

CefRefPtr<CefValue> CefParseJSON(const void* json, size_t json_size,
                                 cef_json_parser_options_t options) {
  // A null pointer is accepted only with a size of 0, which is then parsed as empty text.
  if (!json && json_size) return nullptr;
  cef_json_parser_error_t code;
  std::string message;
  // Read as UTF-8; invalid sequences become U+FFFD as everywhere in the engine.
  CefString text;
  text.FromString(static_cast<const char*>(json), json_size);
  return Parse(text.ToString(), options, code, message);
}

CefRefPtr<CefValue> CefParseJSONAndReturnError(const void* json, size_t json_size,
                                               cef_json_parser_options_t options,
                                               cef_json_parser_error_t& error_code_out,
                                               CefString& error_msg_out) {
  // A std::string must not be built from a null pointer, so a size of 0 takes the other branch and
  // json is not looked at.
  const std::string text = json_size ? std::string(static_cast<const char*>(json), json_size)
                                     : std::string();
  // The bytes are checked before parsing and refused, not repaired as in the overload above that
  // returns no error. The offset found gives the position in the message.
  const size_t invalid = cefengine::FirstInvalidUTF8(text);
  if (invalid != std::string::npos) {
    int line, column;
    LineColumnOf(text, invalid, line, column);
    error_code_out = JSON_UNSUPPORTED_ENCODING;
    error_msg_out = FormatError(line, column, JSON_UNSUPPORTED_ENCODING);
    return nullptr;
  }
  std::string message;
  CefRefPtr<CefValue> value = Parse(text, options, error_code_out, message);
  error_msg_out = message;
  return value;
}

CefRefPtr<CefValue> CefParseJSONAndReturnError(const CefString& json_string,
                                               cef_json_parser_options_t options,
                                               cef_json_parser_error_t& error_code_out,
                                               CefString& error_msg_out) {
  std::string message;
  // There are no raw bytes to check here, so this overload does not report
  // JSON_UNSUPPORTED_ENCODING.
  CefRefPtr<CefValue> value = Parse(json_string.ToString(), options, error_code_out, message);
  error_msg_out = message;
  return value;
}
