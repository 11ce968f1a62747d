// A version description as the page hands it to a new game instance: the intake reads it
// and builds the instance's starter (or refuses it with "failed").
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <boost/filesystem.hpp>

#include "include/cef_parser.h"
#include "include/test/cef_test_support.h"
#include "shared/game/GameCallbacks.h"
#include "shared/game/GameController.h"
#include "shared/game/GameLibrary.h"

namespace {

// Drives the intake of a new game instance with a fuzzed version description. The input must parse
// to a JSON dictionary; its libraries are built first, then passed with the description and fixed
// launch settings to CreateStarter. The starter's result is ignored, so a refusal is as good as a
// success.
const boost::filesystem::path& WorkDir() {
  // Only the path is put together here; no folder is created.
  static const boost::filesystem::path folder =
      boost::filesystem::temp_directory_path() /
      ("version-description-fuzzer-" + std::to_string(getpid()));
  return folder;
}

// These settings stay the same for every input, so differences in behaviour come from the
// description alone.
CefRefPtr<CefDictionaryValue> Configuration() {
  CefRefPtr<CefDictionaryValue> configuration = CefDictionaryValue::Create();
  configuration->SetString("javaDir", "/usr/bin/java");
  configuration->SetString("gameDir", "game");
  return configuration;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  cefengine::InitLogging("", LOGSEVERITY_DISABLE);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  CefRefPtr<CefValue> value = CefParseJSON(data, size, JSON_PARSER_RFC);
  if (!value || value->GetType() != VTYPE_DICTIONARY) return 0;
  CefRefPtr<CefDictionaryValue> version = value->GetDictionary();
  std::vector<GameLibrary> libraries;
  // A null list leaves libraries empty, and the starter is still tried.
  if (CefRefPtr<CefListValue> list = version->GetList("libraries")) {
    for (size_t i = 0; i < list->GetSize(); ++i) {
      boost::optional<LaunchError> error;
      // A refused entry is skipped and its error dropped, so one bad library does not keep the
      // rest from CreateStarter.
      if (auto library = GameLibrary::Create(list->GetDictionary(i), error))
        libraries.push_back(*library);
    }
  }
  auto callbacks = std::make_shared<GameCallbacks>(1, nullptr, false, "1.0", CefValue::Create());
  GameController::CreateStarter(0, callbacks, Configuration(), version,
                                CefDictionaryValue::Create(), libraries, {"--demo"},
                                {"-Xmx1G"}, {{"auth_player_name", "player"}}, WorkDir());
  return 0;
}
