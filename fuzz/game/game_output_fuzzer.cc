// A game's output, plain lines or log4j XML events, in whatever pieces the pipe delivers.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "include/test/cef_test_support.h"
#include "shared/game/GameCallbacks.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // Every game line is also an engine log line; the fuzzer has no use for them.
  cefengine::InitLogging("", LOGSEVERITY_DISABLE);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  auto callbacks = std::make_shared<GameCallbacks>(1, nullptr, false, "1.0", CefValue::Create());
  // The first byte picks the mode and the size of the pieces.
  if (data[0] & 1) callbacks->SetXMLLogging();
  const size_t step = 1 + (data[0] >> 1);
  const std::string output(reinterpret_cast<const char*>(data + 1), size - 1);
  for (size_t at = 0; at < output.size(); at += step) callbacks->OnGameLog(output.substr(at, step));
  callbacks->ProcessLogMessages();
  return 0;
}
