// Engine parsers: JSON, base64, URI escaping, MIME types and URLs.
//
// JSON numbers: an integer within int32 is VTYPE_INT, every other number VTYPE_DOUBLE.
// JSON_PARSER_RFC refuses trailing commas; JSON_PARSER_ALLOW_TRAILING_COMMAS accepts them.
// Invalid JSON gives null (and, from CefParseJSONAndReturnError, a code and a message such
// as "Line: 1, column: 5, Trailing comma not allowed.").
// CefWriteJSON writes doubles with a fraction (1.0) unless
// JSON_WRITER_OMIT_DOUBLE_TYPE_PRESERVATION; binary values make the write fail (empty result)
// unless JSON_WRITER_OMIT_BINARY_VALUES; JSON_WRITER_PRETTY_PRINT indents by three spaces and
// ends with a newline. Dictionary keys come out in ascending UTF-8 byte order.
#ifndef CEF_INCLUDE_CEF_PARSER_H_
#define CEF_INCLUDE_CEF_PARSER_H_

#include "include/cef_base.h"
#include "include/cef_values.h"

CefRefPtr<CefValue> CefParseJSON(const CefString& json_string, cef_json_parser_options_t options);
CefRefPtr<CefValue> CefParseJSON(const void* json, size_t json_size,
                                 cef_json_parser_options_t options);
CefRefPtr<CefValue> CefParseJSONAndReturnError(const CefString& json_string,
                                               cef_json_parser_options_t options,
                                               cef_json_parser_error_t& error_code_out,
                                               CefString& error_msg_out);
// Strict about the encoding: bytes that are not well-formed UTF-8 are refused with
// JSON_UNSUPPORTED_ENCODING instead of being replaced.
CefRefPtr<CefValue> CefParseJSONAndReturnError(const void* json, size_t json_size,
                                               cef_json_parser_options_t options,
                                               cef_json_parser_error_t& error_code_out,
                                               CefString& error_msg_out);
// Empty on failure.
CefString CefWriteJSON(CefRefPtr<CefValue> node, cef_json_writer_options_t options);

// Standard base64 with padding.
CefString CefBase64Encode(const void* data, size_t data_size);
// Null when |data| is not valid base64.
CefRefPtr<CefBinaryValue> CefBase64Decode(const CefString& data);

// Percent-escapes |text| (UTF-8) except ASCII letters, digits and "-_.!~*'()"; with
// |use_plus| a space becomes '+'.
CefString CefURIEncode(const CefString& text, bool use_plus);
// Unescapes %XX sequences by |unescape_rule|. With |convert_to_utf8| the bytes are read as
// UTF-8 (invalid sequences become U+FFFD), otherwise as Latin-1.
CefString CefURIDecode(const CefString& text, bool convert_to_utf8,
                       cef_uri_unescape_rule_t unescape_rule);

// The MIME type for a file extension (without the dot, any case), or empty when unknown.
CefString CefGetMimeType(const CefString& extension);
// The extensions known for a MIME type.
void CefGetExtensionsForMimeType(const CefString& mime_type, std::vector<CefString>& extensions);

// The parts of a URL.
struct CefURLParts {
  CefString spec;      // the whole canonical URL
  CefString scheme;    // lower case, without ':'
  CefString username;
  CefString password;
  CefString host;      // lower case
  CefString port;      // empty when not given or the scheme's default
  CefString origin;    // scheme://host[:port]/ for URLs with a host, else empty
  CefString path;      // "/" at least for URLs with a host
  CefString query;     // without '?'
  CefString fragment;  // without '#'
};

// Parses an absolute URL; false when it is not one.
bool CefParseURL(const CefString& url, CefURLParts& parts);
// Builds a URL from |parts| (spec if set, else scheme and host at least); false when
// the result is not a valid URL.
bool CefCreateURL(const CefURLParts& parts, CefString& url);

#endif  // CEF_INCLUDE_CEF_PARSER_H_
