/*
 * Turns page requests about game instances into calls on the GameController. Adding an instance is
 * the long path: the argument list is checked against a fixed shape, the callbacks are built, the
 * libraries are parsed, and only when all of that succeeds does the controller see the request.
 * Failures on the way are reported through GameCallbacks under the page's callback id. The other
 * requests are passed straight on, with log listeners going through the function given to the
 * constructor.
 */
#include "shared/ui/GameInstanceRequests.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "include/base/cef_logging.h"
#include "include/wrapper/cef_helpers.h"
#include "shared/game/GameCallbacks.h"
#include "shared/game/GameController.h"
#include "shared/game/GameLibrary.h"
#include "shared/game/LaunchError.h"
#include "shared/game/LaunchErrors.h"
#include "shared/ui/SystemUtils.h"

namespace {

using Kind = RequestArguments::Kind;

// Positions in the argument list. They must stay in step with the kinds listed in
// AddGameInstanceArguments: kLibraries is 4, so the fifth kind there is DictionaryList.
constexpr size_t kCallbackId = 0;
constexpr size_t kConfiguration = 1;
constexpr size_t kInstalls = 2;
constexpr size_t kVersion = 3;
constexpr size_t kLibraries = 4;
constexpr size_t kGameCommandLine = 5;
constexpr size_t kJavaCommandLine = 6;
constexpr size_t kProgressInterval = 7;
constexpr size_t kReopenAfterClose = 8;
constexpr size_t kIsServer = 9;
constexpr size_t kTag = 10;
constexpr size_t kSubstitutions = 11;

}  // namespace

std::vector<std::string> GameInstanceRequests::ReadCommandLine(CefRefPtr<CefListValue> list) {
  std::vector<std::string> arguments;
  arguments.reserve(list->GetSize());
  for (size_t i = 0; i < list->GetSize(); ++i) {
    // The list ["-a", 5, "b"] becomes "-a", "", "b": a wrong element keeps its place, so later
    // arguments do not shift.
    arguments.push_back(list->GetType(i) == VTYPE_STRING ? list->GetString(i).ToString()
                                                         : std::string());
  }
  return arguments;
}

std::unordered_map<std::string, std::string> GameInstanceRequests::ReadSubstitutions(
    CefRefPtr<CefDictionaryValue> dictionary) {
  GameController::Substitutions substitutions;
  CefDictionaryValue::KeyList keys;
  dictionary->GetKeys(keys);
  for (const CefString& key : keys) {
    // Numbers take the form of std::to_string, so 5 becomes "5" and 0.5 becomes "0.500000". A
    // nested list or dictionary keeps its key with empty text.
    substitutions[key.ToString()] = ConvertValueToString(dictionary->GetValue(key));
  }
  return substitutions;
}

GameInstanceRequests::GameInstanceRequests(
    GameController& controller, std::function<void(CefRefPtr<CefBrowser>, int)> registerLogListener)
    : controller(controller), registerLogListener(std::move(registerLogListener)) {}

const RequestArguments& GameInstanceRequests::AddGameInstanceArguments() {
  // Built on the first call and kept from then on, so the returned reference stays valid. A new
  // argument needs a kind here and an index constant above, at the same position.
  static const RequestArguments arguments({Kind::Int, Kind::Dictionary, Kind::Dictionary,
                                           Kind::Dictionary, Kind::DictionaryList, Kind::List,
                                           Kind::List, Kind::Int, Kind::Bool, Kind::Bool, Kind::Any,
                                           Kind::Dictionary});
  return arguments;
}

void GameInstanceRequests::AddGameInstance(CefRefPtr<CefBrowser> browser,
                                           CefRefPtr<CefListValue> arguments) {
  CEF_REQUIRE_UI_THREAD();
  // Read before the check, because a refusal also needs an id to be sent to.
  const int callbackId = arguments->GetInt(kCallbackId);
  // The getters further down do not test types themselves; they rely on this check having passed.
  std::string problem = AddGameInstanceArguments().Check(arguments);
  if (!problem.empty()) {
    LOG(WARNING) << "Refusing add_game_instance: " << problem;
    // Nothing but the callback id is taken from a refused list: the version id is empty, the tag
    // is a fresh null value and the reopen flag is off.
    auto refused =
        std::make_shared<GameCallbacks>(callbackId, browser, false, std::string(), CefValue::Create());
    refused->OnFailed({LaunchError(LaunchErrors::INTERNAL_ERROR)
                          .WithDetails("Malformed game instance request: " + problem)});
    return;
  }

  CefRefPtr<CefDictionaryValue> version = arguments->GetDictionary(kVersion);
  // The callbacks keep the tag beyond this call, so they get a copy that does not depend on the
  // message's argument list.
  CefRefPtr<CefValue> tag = arguments->GetValue(kTag)->Copy();
  // The check covers only that the version is a dictionary, not what is in it, so the id is tested
  // here and falls back to empty text.
  auto callbacks = std::make_shared<GameCallbacks>(
      callbackId, browser, arguments->GetBool(kReopenAfterClose),
      version->GetType("id") == VTYPE_STRING ? version->GetString("id").ToString() : std::string(),
      tag);

  // Every library is looked at, so that the page hears of every bad one at once.
  std::vector<GameLibrary> libraries;
  std::vector<LaunchError> errors;
  CefRefPtr<CefListValue> parsed = arguments->GetList(kLibraries);
  for (size_t i = 0; i < parsed->GetSize(); ++i) {
    // Declared inside the loop so that each library starts without an error; otherwise one failure
    // would be counted again for those after it.
    boost::optional<LaunchError> error;
    boost::optional<GameLibrary> library = GameLibrary::Create(parsed->GetDictionary(i), error);
    // An entry that yields neither an error nor a library is left out without a report.
    if (error) {
      errors.push_back(*error);
    } else if (library) {
      libraries.push_back(*library);
    }
  }
  // All or nothing: with five libraries of which two are bad, the page gets both errors in one
  // failure and the controller is not called.
  if (!errors.empty()) {
    callbacks->OnFailed(errors);
    return;
  }

  controller.AddGameInstance(callbacks, arguments->GetDictionary(kConfiguration), version,
                             arguments->GetDictionary(kInstalls), std::move(libraries),
                             ReadCommandLine(arguments->GetList(kGameCommandLine)),
                             ReadCommandLine(arguments->GetList(kJavaCommandLine)),
                             ReadSubstitutions(arguments->GetDictionary(kSubstitutions)),
                             arguments->GetInt(kProgressInterval), arguments->GetBool(kIsServer));
}

void GameInstanceRequests::StartGameInstance(int instanceId) {
  CEF_REQUIRE_UI_THREAD();
  controller.StartGameInstance(instanceId);
}

void GameInstanceRequests::RegisterLogListener(CefRefPtr<CefBrowser> browser, int instanceId) {
  CEF_REQUIRE_UI_THREAD();
  // Does not call the controller directly like its neighbours, since the listener has to be
  // registered on another thread.
  registerLogListener(browser, instanceId);
}

void GameInstanceRequests::ReinstanceGames(CefRefPtr<CefBrowser> browser) {
  CEF_REQUIRE_UI_THREAD();
  controller.ReinstanceGames(browser);
}
