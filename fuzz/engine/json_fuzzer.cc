// The engine's JSON parser: pages, servers and files hand it any text.
#include <cstddef>
#include <cstdint>

#include "include/cef_parser.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  for (cef_json_parser_options_t options : {JSON_PARSER_RFC, JSON_PARSER_ALLOW_TRAILING_COMMAS}) {
    CefRefPtr<CefValue> value = CefParseJSON(data, size, options);
    if (!value) continue;
    // What was read is written and read back as the same value.
    CefString text = CefWriteJSON(value, JSON_WRITER_DEFAULT);
    CefRefPtr<CefValue> again = CefParseJSON(text, options);
    if (!again || !again->IsEqual(value)) __builtin_trap();
  }
  return 0;
}
