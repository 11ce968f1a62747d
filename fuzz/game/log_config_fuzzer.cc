// The "logging" part of a version description.
#include <cstddef>
#include <cstdint>

#include "include/cef_parser.h"
#include "shared/game/LoggerConfig.h"

// Parses the input as JSON and, if it is a dictionary, builds the "client" logger configuration
// from it and asks for its argument.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  CefRefPtr<CefValue> value = CefParseJSON(data, size, JSON_PARSER_RFC);
  if (!value || value->GetType() != VTYPE_DICTIONARY) return 0;
  boost::optional<LaunchError> error;
  std::shared_ptr<LoggerConfig> config = LoggerConfig::Create(value->GetDictionary(), "client", error);
  // Create may return null, which is an accepted outcome.
  if (config) config->GetArgument("/tmp/log_configs");
  return 0;
}
