// Library entries of a version description, as the page hands them over.
#include <cstddef>
#include <cstdint>

#include "include/cef_parser.h"
#include "shared/game/GameLibrary.h"

// Parses the input as JSON and, if it is a list, builds a library from each element and queries
// those that were accepted.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  CefRefPtr<CefValue> value = CefParseJSON(data, size, JSON_PARSER_RFC);
  if (!value || value->GetType() != VTYPE_LIST) return 0;
  CefRefPtr<CefListValue> list = value->GetList();
  for (size_t i = 0; i < list->GetSize(); ++i) {
    boost::optional<LaunchError> error;
    // The element's type is not checked first, so Create also gets what GetDictionary returns for
    // a number or string.
    boost::optional<GameLibrary> library = GameLibrary::Create(list->GetDictionary(i), error);
    if (!library) continue;
    library->GetURL();
    library->ShouldExtractFile("META-INF/MANIFEST.MF");
    library->ShouldExtractFile("lib/native.so");
  }
  return 0;
}
