// CefWriteJSON: the engine's JSON writer (doubles keep a fraction unless told otherwise,
// numbers in ECMAScript form, '<' and U+2028/U+2029 escaped, pretty print with three spaces).
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <string>

#include "include/cef_parser.h"
#include "src/base/utf8_append.h"

namespace {

const char kLineEnding[] = "\n";

// The shortest round-trip form of |d| in the ECMAScript Number-to-String format.
std::string EcmaScriptNumber(double d) {
  if (std::isnan(d)) return "NaN";
  if (std::isinf(d)) return d < 0 ? "-Infinity" : "Infinity";
  // Negative zero compares equal to 0 as well and loses its sign here.
  if (d == 0) return "0";
  char buf[64];
  // Without a precision, to_chars gives the fewest digits that read back as the same double:
  // 1234.5 becomes 1.2345e+03.
  auto res = std::to_chars(buf, buf + sizeof(buf), d, std::chars_format::scientific);
  std::string sci(buf, res.ptr);
  std::string out;
  if (sci[0] == '-') {
    out.push_back('-');
    sci.erase(0, 1);
  }
  const size_t e = sci.find('e');
  std::string mantissa = sci.substr(0, e);
  const int exp10 = atoi(sci.c_str() + e + 1);
  std::string digits;
  for (char c : mantissa) {
    if (c != '.') digits.push_back(c);
  }
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
  const int k = static_cast<int>(digits.size());
  // k is the number of digits and n the place of the decimal point among them. For 1234.5 the
  // digits are 12345, k is 5 and n is 4, so the second branch below writes 1234.5.
  const int n = exp10 + 1;
  // Whole numbers are filled up with zeros to at most 21 digits: 1e20 has n = 21 and is written
  // out, while 1e21 has n = 22 and ends as 1e+21.
  if (k <= n && n <= 21) {
    out += digits;
    out.append(static_cast<size_t>(n - k), '0');
  } else if (0 < n && n <= 21) {
    out += digits.substr(0, static_cast<size_t>(n));
    out.push_back('.');
    out += digits.substr(static_cast<size_t>(n));
  } else if (-6 < n && n <= 0) {
    out += "0.";
    // For 0.00015 the digits are 15 and n is -3, so three zeros follow the point. 1e-7 has n = -6
    // and takes the exponent form.
    out.append(static_cast<size_t>(-n), '0');
    out += digits;
  } else {
    out.push_back(digits[0]);
    if (k > 1) {
      out.push_back('.');
      out += digits.substr(1);
    }
    out.push_back('e');
    out.push_back(n - 1 >= 0 ? '+' : '-');
    out += std::to_string(std::abs(n - 1));
  }
  return out;
}

void AppendEscaped(const std::u16string& s, std::string& out) {
  out.push_back('"');
  size_t i = 0;
  while (i < s.size()) {
    char32_t cp = s[i++];
    if (cp >= 0xD800 && cp <= 0xDBFF && i < s.size() && s[i] >= 0xDC00 && s[i] <= 0xDFFF) {
      // Joins a surrogate pair into one code point: D83D DE00 gives 0x10000 + 0xF400 + 0x200 =
      // 0x1F600. The increment takes the second half as well.
      cp = 0x10000 + ((cp - 0xD800) << 10) + (s[i++] - 0xDC00);
    } else if (cp >= 0xD800 && cp <= 0xDFFF) {
      // A surrogate without its partner has no valid UTF-8 form, so the replacement character is
      // written.
      cp = 0xFFFD;
    }
    // Each continue goes to the outer loop, past the general output below the switch.
    switch (cp) {
      case '\b':
        out += "\\b";
        continue;
      case '\f':
        out += "\\f";
        continue;
      case '\n':
        out += "\\n";
        continue;
      case '\r':
        out += "\\r";
        continue;
      case '\t':
        out += "\\t";
        continue;
      case '\\':
        out += "\\\\";
        continue;
      case '"':
        out += "\\\"";
        continue;
      case '<':
        // Only strings can bring a '<' into the output, so with this escape it never contains
        // </script>.
        out += "\\u003C";
        continue;
      case 0x2028:
        out += "\\u2028";
        continue;
      case 0x2029:
        out += "\\u2029";
        continue;
      default:
        break;
    }
    if (cp < 0x20) {
      char buf[8];
      snprintf(buf, sizeof(buf), "\\u%04X", static_cast<unsigned>(cp));
      out += buf;
    } else {
      cefengine::AppendUTF8(cp, out);
    }
  }
  out.push_back('"');
}

class Writer {
 public:
  explicit Writer(int options)
      : omit_binary_((options & JSON_WRITER_OMIT_BINARY_VALUES) != 0),
        omit_double_type_((options & JSON_WRITER_OMIT_DOUBLE_TYPE_PRESERVATION) != 0),
        pretty_((options & JSON_WRITER_PRETTY_PRINT) != 0) {}

  // The closing line break is added even when Build failed. The text is then incomplete, and the
  // caller has to drop it.
  bool Write(CefRefPtr<CefValue> node, std::string& out) {
    bool ok = Build(node, 0, out);
    if (pretty_) out += kLineEnding;
    return ok;
  }

 private:
  void Indent(size_t depth, std::string& out) { out.append(depth * 3, ' '); }

  void AppendDouble(double d, std::string& out) {
    // JSON has no form for NaN or the infinities.
    if (!std::isfinite(d)) {
      out += "null";
      return;
    }
    // With the option set, 5.0 goes out as 5, while 5.5 fails the floor test and is written below.
    if (omit_double_type_ && d <= static_cast<double>(std::numeric_limits<int64_t>::max()) &&
        d >= static_cast<double>(std::numeric_limits<int64_t>::min()) && std::floor(d) == d) {
      out += std::to_string(static_cast<int64_t>(d));
      return;
    }
    std::string real = EcmaScriptNumber(d);
    // Keeps the type visible: 5.0 comes back from EcmaScriptNumber as "5" and is written as 5.0,
    // which CefParseJSON reads as DOUBLE again. A form with a point or an exponent is left as it
    // is.
    if (real.find_first_of(".eE") == std::string::npos) real += ".0";
    out += real;
  }

  bool Build(CefRefPtr<CefValue> node, size_t depth, std::string& out) {
    switch (node->GetType()) {
      case VTYPE_NULL:
        out += "null";
        return true;
      case VTYPE_BOOL:
        out += node->GetBool() ? "true" : "false";
        return true;
      case VTYPE_INT:
        out += std::to_string(node->GetInt());
        return true;
      case VTYPE_DOUBLE:
        AppendDouble(node->GetDouble(), out);
        return true;
      case VTYPE_STRING:
        AppendEscaped(node->GetString().ToString16(), out);
        return true;
      case VTYPE_BINARY:
        // Writes nothing. Without the option this makes the whole write fail; with it, lists and
        // dictionaries skip their binaries first, so only a binary root gets here.
        return omit_binary_;
      case VTYPE_LIST: {
        CefRefPtr<CefListValue> list = node->GetList();
        bool result = true;
        bool first_done = false;
        out.push_back('[');
        if (pretty_) out.push_back(' ');
        const size_t n = list->GetSize();
        for (size_t k = 0; k < n; ++k) {
          CefRefPtr<CefValue> v = list->GetValue(k);
          // Skipped before the comma is written, and first_done rather than k decides on the
          // comma, so a binary followed by 1 gives [1].
          if (omit_binary_ && v->GetType() == VTYPE_BINARY) continue;
          if (first_done) {
            out.push_back(',');
            if (pretty_) out.push_back(' ');
          }
          // Lists stay on one line and add no indentation, so depth is passed on unchanged. A
          // failing item does not stop the loop; it only makes the result false.
          if (!Build(v, depth, out)) result = false;
          first_done = true;
        }
        if (pretty_) out.push_back(' ');
        out.push_back(']');
        return result;
      }
      case VTYPE_DICTIONARY: {
        CefRefPtr<CefDictionaryValue> dict = node->GetDictionary();
        bool result = true;
        bool first_done = false;
        out.push_back('{');
        if (pretty_) out += kLineEnding;
        CefDictionaryValue::KeyList keys;
        dict->GetKeys(keys);
        for (const auto& key : keys) {
          CefRefPtr<CefValue> v = dict->GetValue(key);
          if (omit_binary_ && v->GetType() == VTYPE_BINARY) continue;
          if (first_done) {
            out.push_back(',');
            if (pretty_) out += kLineEnding;
          }
          // Entries stand one level deeper than the braces: at depth 0 a key gets three spaces and
          // the closing brace none.
          if (pretty_) Indent(depth + 1, out);
          AppendEscaped(key.ToString16(), out);
          out.push_back(':');
          if (pretty_) out.push_back(' ');
          if (!Build(v, depth + 1, out)) result = false;
          first_done = true;
        }
        if (pretty_) {
          out += kLineEnding;
          Indent(depth, out);
        }
        out.push_back('}');
        return result;
      }
      case VTYPE_INVALID:
      default:
        return false;
    }
  }

  const bool omit_binary_;
  const bool omit_double_type_;
  const bool pretty_;
};

}  // namespace

CefString CefWriteJSON(CefRefPtr<CefValue> node, cef_json_writer_options_t options) {
  if (!node) return CefString();
  std::string out;
  Writer writer(static_cast<int>(options));
  // One value that cannot be written empties the whole result, so no partial JSON is returned.
  if (!writer.Write(node, out)) return CefString();
  return CefString(out);
}
