#ifndef SHARED_UI_GAMEINSTANCEREQUESTS_H_
#define SHARED_UI_GAMEINSTANCEREQUESTS_H_

#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

#include "include/cef_browser.h"
#include "include/cef_values.h"
#include "shared/ui/RequestArguments.h"

class GameController;

// The requests that create, start, observe and reattach game instances. Answers reach the
// page through the instances' own "game_callback", "game_instance_log" and
// "reinstance_callback" messages.
class GameInstanceRequests {
 public:
  // |registerLogListener| hands (window, instance id) to the IO thread, where the controller's
  // RegisterLogListener runs (ClientHandler::RegisterLogListener).
  GameInstanceRequests(GameController& controller,
                       std::function<void(CefRefPtr<CefBrowser>, int)> registerLogListener);

  // What "add_game_instance" must carry: callback id, configuration, installs, version,
  // libraries, game and Java command lines, progress interval, reopen and server flags, tag,
  // argument substitutions.
  static const RequestArguments& AddGameInstanceArguments();

  // A command line of the page: one argument per element, the text of a string and nothing for
  // anything else, so that the count always matches.
  static std::vector<std::string> ReadCommandLine(CefRefPtr<CefListValue> list);
  // Name to text; scalars as their text, anything else as nothing.
  static std::unordered_map<std::string, std::string> ReadSubstitutions(
      CefRefPtr<CefDictionaryValue> dictionary);

  // UI thread. "add_game_instance"; |arguments[0]| is the callback id. A list that does not
  // fit AddGameInstanceArguments is answered by one "failed" with an internal error and adds
  // nothing.
  void AddGameInstance(CefRefPtr<CefBrowser> browser, CefRefPtr<CefListValue> arguments);
  // UI thread. "start_game_instance", "register_game_instance_log_listener", "reinstance_games".
  void StartGameInstance(int instanceId);
  void RegisterLogListener(CefRefPtr<CefBrowser> browser, int instanceId);
  void ReinstanceGames(CefRefPtr<CefBrowser> browser);

 private:
  GameController& controller;
  std::function<void(CefRefPtr<CefBrowser>, int)> registerLogListener;
};

#endif  // SHARED_UI_GAMEINSTANCEREQUESTS_H_
