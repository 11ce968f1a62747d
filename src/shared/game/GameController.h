#ifndef SHARED_GAME_GAMECONTROLLER_H_
#define SHARED_GAME_GAMECONTROLLER_H_

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include <boost/filesystem/path.hpp>
#include <boost/thread/shared_mutex.hpp>

#include "include/cef_browser.h"
#include "include/cef_values.h"
#include "shared/game/GameLibrary.h"

class GameCallbacks;
class GameControllerDelegate;
class GameStarter;

// The browser process's table of game instances: files each added instance under a new id,
// starts its preparation and launch, and keeps what is left of a game once it has ended.
// Held by std::shared_ptr: a launch and the end of a game may come after its owner let go,
// and then find nothing to report to.
class GameController : public std::enable_shared_from_this<GameController> {
  struct Private {};

 public:
  using Substitutions = std::unordered_map<std::string, std::string>;

  static std::shared_ptr<GameController> Create(std::shared_ptr<GameControllerDelegate> delegate,
                                                boost::filesystem::path workDir);
  GameController(Private, std::shared_ptr<GameControllerDelegate> delegate,
                 boost::filesystem::path workDir);

  GameController(const GameController&) = delete;
  GameController& operator=(const GameController&) = delete;

  void AddGameInstance(std::shared_ptr<GameCallbacks> callbacks,
                       CefRefPtr<CefDictionaryValue> configuration,
                       CefRefPtr<CefDictionaryValue> version,
                       CefRefPtr<CefDictionaryValue> installs, std::vector<GameLibrary> libraries,
                       std::vector<std::string> gameCommandLine,
                       std::vector<std::string> javaCommandLine,
                       Substitutions argumentSubstitutions, int progressInterval, bool isServer);
  void StartGameInstance(int id);
  void RegisterLogListener(int id, CefRefPtr<CefBrowser> browser);
  void ReinstanceGames(CefRefPtr<CefBrowser> browser);
  void OnBrowserClosed(CefRefPtr<CefBrowser> browser);
  bool CanClose();
  void OnGameClosed(int id, CefRefPtr<CefDictionaryValue> crashInfo, bool reopen);

  // The first half of AddGameInstance: reads the request and builds the instance's starter.
  // An empty result means the request was refused and "failed" went to |callbacks|.
  static std::shared_ptr<GameStarter> CreateStarter(
      int32_t instanceId, const std::shared_ptr<GameCallbacks>& callbacks,
      CefRefPtr<CefDictionaryValue> configuration, CefRefPtr<CefDictionaryValue> version,
      CefRefPtr<CefDictionaryValue> installs, std::vector<GameLibrary> libraries,
      std::vector<std::string> gameCommandLine, std::vector<std::string> javaCommandLine,
      Substitutions argumentSubstitutions, const boost::filesystem::path& workDir);

  // The id the next added instance gets.
  uint32_t NextInstanceId() const { return token; }

 private:
  void OnLaunchFinished(uint32_t id,
                        std::pair<std::shared_ptr<GameCallbacks>, std::shared_ptr<class Process>>
                            result);

  std::map<uint32_t, std::shared_ptr<GameStarter>> starters;
  std::map<uint32_t, std::shared_ptr<GameCallbacks>> runningGames;
  std::map<uint32_t, CefRefPtr<CefDictionaryValue>> pendingCrashes;
  CefRefPtr<CefBrowser> reinstanceBrowser;
  std::shared_ptr<GameControllerDelegate> delegate;
  boost::shared_mutex tableMutex;
  boost::filesystem::path workDir;
  // Read and advanced on the UI thread only.
  uint32_t token = 0;
};

#endif  // SHARED_GAME_GAMECONTROLLER_H_
