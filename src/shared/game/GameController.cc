/*
 * Takes a launch request from its raw dictionaries to a running game and reports the end of that
 * game to a page. An id starts in the starters table while the instance is prepared on a detached
 * thread, moves to runningGames once its launch has succeeded, and can leave a crash record in
 * pendingCrashes after the game has ended. UI, IO and launch threads meet at these tables, so
 * tableMutex guards them together with reinstanceBrowser. Work that may outlive the controller
 * holds only a weak pointer to it. A refused request is answered through the instance's callbacks.
 */
#include "shared/game/GameController.h"

#include <exception>
#include <thread>
#include <utility>

#include <boost/exception/diagnostic_information.hpp>
#include <boost/filesystem/operations.hpp>
#include <boost/thread/future.hpp>
#include <boost/thread/locks.hpp>

#include "include/base/cef_logging.h"
#include "include/cef_process_message.h"
#include "include/wrapper/cef_closure_task.h"
#include "include/wrapper/cef_helpers.h"
#include "osx/io/Process.h"
#include "shared/game/AssetIndex.h"
#include "shared/game/ClientStarter.h"
#include "shared/game/ContinueOnOwnThread.h"
#include "shared/game/GameCallbacks.h"
#include "shared/game/GameControllerDelegate.h"
#include "shared/game/GameFile.h"
#include "shared/game/LaunchError.h"
#include "shared/game/LaunchErrors.h"
#include "shared/game/LoggerConfig.h"
#include "shared/game/PathElement.h"
#include "shared/io/CefVoidTaskPromise.h"

namespace fs = boost::filesystem;

namespace {

const char kReinstanceMessage[] = "reinstance_callback";
const char kDefaultAssetIndex[] = "legacy";

LaunchError Corrupt(const std::string& details) {
  return LaunchError(LaunchErrors::CORRUPT_VERSION).WithDetails(details);
}

bool HasOfType(CefRefPtr<CefDictionaryValue> dictionary, const char* key, CefValueType type) {
  return dictionary->HasKey(key) && dictionary->GetType(key) == type;
}

// An absent key passes, but a key present with an explicit null does not, because its type is then
// VTYPE_NULL and not the expected one.
bool IsOptionalOfType(CefRefPtr<CefDictionaryValue> dictionary, const char* key,
                      CefValueType type) {
  return !dictionary->HasKey(key) || dictionary->GetType(key) == type;
}

// A key that must be there as a string; |where| names its dictionary in the message.
boost::optional<LaunchError> RequireString(CefRefPtr<CefDictionaryValue> dictionary,
                                           const char* key, const std::string& where,
                                           std::string& value) {
  // Only the type is checked, so an empty string passes and a caller that can't use one has to
  // refuse it itself. On failure the output value is left untouched.
  if (!HasOfType(dictionary, key, VTYPE_STRING)) {
    return Corrupt("Missing or invalid type for " + where + key + " (should be string)");
  }
  value = dictionary->GetString(key).ToString();
  return boost::none;
}

boost::optional<LaunchError> RequireOptional(CefRefPtr<CefDictionaryValue> dictionary,
                                             const char* key, CefValueType type,
                                             const std::string& where, const char* typeName) {
  // The prefix in the message carries its own dot: "downloads." and "client" give "Invalid type
  // for downloads.client (should be object)".
  if (IsOptionalOfType(dictionary, key, type)) return boost::none;
  return Corrupt("Invalid type for " + where + key + " (should be " + typeName + ")");
}

// The version and jar ids name a folder and files below "versions", the asset index id files
// below "assets": each must stay one plain path element.
boost::optional<LaunchError> RequirePlainId(const std::string& id, const char* key) {
  if (IsPlainPathElement(id)) return boost::none;
  return Corrupt(std::string("Invalid ") + key + " '" + id + "' (should be a plain name)");
}

// Everything the request must carry before anything is touched on disk.
struct VersionKeys {
  std::string id;
  std::string jarId;
  bool hasJar = false;
  // Stays null when the version names a "jar" of its own or has no client download.
  CefRefPtr<CefDictionaryValue> clientDownload;
  std::string assetsId = kDefaultAssetIndex;
  CefRefPtr<CefDictionaryValue> assetIndex;
  std::string mainClass;
  std::string javaDir;
  std::string gameDir;
  std::map<std::string, std::string> installs;
};

// Stops at the first fault and returns it; boost::none means that all keys were read. After an
// error the keys may be half filled and must not be used. The ids are checked here, before
// CreateStarter builds file descriptions and paths from them.
boost::optional<LaunchError> ReadVersionKeys(CefRefPtr<CefDictionaryValue> configuration,
                                             CefRefPtr<CefDictionaryValue> version,
                                             CefRefPtr<CefDictionaryValue> installs,
                                             VersionKeys& keys) {
  if (!version) return Corrupt("Missing version description");
  if (!configuration) return Corrupt("Missing configuration");
  if (!installs) return Corrupt("Missing installs");

  if (auto error = RequireString(version, "id", "", keys.id)) return error;
  if (auto error = RequirePlainId(keys.id, "id")) return error;

  if (auto error = RequireOptional(version, "jar", VTYPE_STRING, "", "string")) return error;
  if (version->HasKey("jar")) {
    // The jar then belongs to another id, so this version's own "downloads" entry is not consulted
    // and clientDownload stays null.
    keys.hasJar = true;
    keys.jarId = version->GetString("jar").ToString();
    if (auto error = RequirePlainId(keys.jarId, "jar")) return error;
  } else {
    keys.jarId = keys.id;
    if (auto error = RequireOptional(version, "downloads", VTYPE_DICTIONARY, "", "object")) {
      return error;
    }
    // GetDictionary gives null for an absent key, which passed the optional check above, so the
    // client entry is looked up only when there is a dictionary to ask.
    if (CefRefPtr<CefDictionaryValue> downloads = version->GetDictionary("downloads")) {
      if (auto error =
              RequireOptional(downloads, "client", VTYPE_DICTIONARY, "downloads.", "object")) {
        return error;
      }
      keys.clientDownload = downloads->GetDictionary("client");
    }
  }

  if (auto error = RequireOptional(version, "assets", VTYPE_STRING, "", "string")) return error;
  // Without the key the default index id from VersionKeys stays in place.
  if (version->HasKey("assets")) {
    keys.assetsId = version->GetString("assets").ToString();
    if (auto error = RequirePlainId(keys.assetsId, "assets")) return error;
  }
  if (auto error = RequireOptional(version, "assetIndex", VTYPE_DICTIONARY, "", "object")) {
    return error;
  }
  keys.assetIndex = version->GetDictionary("assetIndex");
  if (auto error = RequireOptional(version, "logging", VTYPE_DICTIONARY, "", "object")) {
    return error;
  }
  if (auto error = RequireString(version, "mainClass", "", keys.mainClass)) return error;
  if (auto error = RequireString(configuration, "javaDir", "configuration.", keys.javaDir)) {
    return error;
  }
  if (auto error = RequireString(configuration, "gameDir", "configuration.", keys.gameDir)) {
    return error;
  }

  CefDictionaryValue::KeyList ids;
  installs->GetKeys(ids);
  for (const CefString& id : ids) {
    // A description that is not text would replace the installed copy with an empty file.
    if (installs->GetType(id) != VTYPE_STRING) {
      return Corrupt("Invalid type for installs." + id.ToString() + " (should be string)");
    }
    keys.installs.emplace(id.ToString(), installs->GetString(id).ToString());
  }
  return boost::none;
}

// Resolves the requested directory against the work directory and creates it if it is missing.
// With a work directory of /work, "games" becomes /work/games, while an absolute path is kept as
// its own base.
boost::optional<LaunchError> MakeGameDirectory(const std::string& text, const fs::path& workDir,
                                               fs::path& gameDir) {
  boost::system::error_code error;
  // The weak form accepts a path whose last parts don't exist yet, which is the normal case for a
  // first launch.
  gameDir = fs::weakly_canonical(fs::absolute(fs::path(text), workDir), error);
  // An empty text would otherwise resolve to the work directory itself and be accepted as the
  // game's directory.
  if (text.empty()) return LaunchError(LaunchErrors::INVALID_GAME_DIR);
  if (error) {
    return LaunchError(LaunchErrors::INVALID_GAME_DIR).WithFile(fs::path(text)).WithError(error);
  }
  fs::file_status status = fs::status(gameDir, error);
  if (status.type() == fs::file_not_found || status.type() == fs::status_error) {
    // The failed lookup may have left its code behind; from here on only the creation decides.
    // Just one level is created, so a missing parent directory ends in CANT_CREATE_DIRECTORY.
    error.clear();
    fs::create_directory(gameDir, error);
    if (error) {
      return LaunchError(LaunchErrors::CANT_CREATE_DIRECTORY).WithFile(gameDir).WithError(error);
    }
  }
  return boost::none;
}

// Relies on ReadVersionKeys having run, which proved that "logging" is a dictionary if present and
// that neither argument is null. The result may stay empty without an error: a version without
// "logging" simply has no logger configuration, as long as the user asks for none.
boost::optional<LaunchError> MakeLoggerConfig(CefRefPtr<CefDictionaryValue> configuration,
                                              CefRefPtr<CefDictionaryValue> version,
                                              std::shared_ptr<LoggerConfig>& loggerConfig) {
  if (version->HasKey("logging")) {
    boost::optional<LaunchError> error;
    loggerConfig = LoggerConfig::Create(version->GetDictionary("logging"), "client", error);
    if (error) return error;
  }
  std::string userFile = configuration->GetString("logConfig").ToString();
  if (userFile.empty()) return boost::none;
  // A user's file replaces a configuration that the version describes, so there has to be one to
  // override.
  if (!loggerConfig) return LaunchError(LaunchErrors::LOG_CONFIG_NOT_SUPPORTED);
  return loggerConfig->SetUserOverride(fs::path(userFile),
                                       configuration->GetBool("logConfigIsXML"));
}

void Fail(const std::shared_ptr<GameCallbacks>& callbacks, const LaunchError& error) {
  callbacks->OnFailed(std::vector<LaunchError>{error});
}

void PrepareInstance(std::shared_ptr<GameStarter> starter,
                     std::shared_ptr<GameCallbacks> callbacks) {
  // This is the top of a detached thread, where an escaping exception would end the whole process.
  // It is turned into a "failed" notification instead.
  try {
    starter->Prepare();
  } catch (...) {
    Fail(callbacks, LaunchError(LaunchErrors::INTERNAL_ERROR)
                        .WithDetails(boost::current_exception_diagnostic_information()));
  }
}

// The page receives a two-element list of event name and event data, for example "finished" with a
// list holding 7. The data object is handed over to the message and should not be reused by the
// caller.
void SendReinstance(CefRefPtr<CefBrowser> browser, const char* name,
                    CefRefPtr<CefListValue> data) {
  CefRefPtr<CefProcessMessage> message = CefProcessMessage::Create(kReinstanceMessage);
  CefRefPtr<CefListValue> arguments = message->GetArgumentList();
  arguments->SetString(0, name);
  arguments->SetList(1, data);
  browser->SendProcessMessage(PID_RENDERER, message);
}

void SendCrashed(CefRefPtr<CefBrowser> browser, uint32_t id,
                 CefRefPtr<CefDictionaryValue> crashInfo) {
  CefRefPtr<CefListValue> data = CefListValue::Create();
  data->SetInt(0, static_cast<int>(id));
  // CEF may take over a value that is put into a list and invalidate the caller's reference. The
  // copy keeps the stored crash record usable.
  data->SetDictionary(1, crashInfo->Copy());
  SendReinstance(browser, GameCallbacks::ON_CRASHED, data);
}

}  // namespace

std::shared_ptr<GameController> GameController::Create(
    std::shared_ptr<GameControllerDelegate> delegate, fs::path workDir) {
  // std::make_shared needs a public constructor, and the Private tag marks that constructor as
  // meant for this function. Shared ownership from the start is what lets weak_from_this work in
  // the launch and close paths.
  return std::make_shared<GameController>(Private(), std::move(delegate), std::move(workDir));
}

GameController::GameController(Private, std::shared_ptr<GameControllerDelegate> delegate,
                               fs::path workDir)
    : delegate(std::move(delegate)), workDir(std::move(workDir)) {}

// Uses no table and no id counter, so a refusal leaves the controller as it was. The order
// matters: the request is validated in full before MakeGameDirectory changes the disk. Each
// refusal is reported exactly once here, so the caller only has to test for null.
std::shared_ptr<GameStarter> GameController::CreateStarter(
    int32_t instanceId, const std::shared_ptr<GameCallbacks>& callbacks,
    CefRefPtr<CefDictionaryValue> configuration, CefRefPtr<CefDictionaryValue> version,
    CefRefPtr<CefDictionaryValue> installs, std::vector<GameLibrary> libraries,
    std::vector<std::string> gameCommandLine, std::vector<std::string> javaCommandLine,
    Substitutions argumentSubstitutions, const fs::path& workDir) {
  VersionKeys keys;
  if (auto error = ReadVersionKeys(configuration, version, installs, keys)) {
    Fail(callbacks, *error);
    return nullptr;
  }
  CefRefPtr<GameFile> gameFile = GameFile::Create(keys.jarId, keys.clientDownload);
  std::shared_ptr<AssetIndex> assetIndex = AssetIndex::Create(keys.assetsId, keys.assetIndex);

  fs::path gameDir;
  if (auto error = MakeGameDirectory(keys.gameDir, workDir, gameDir)) {
    Fail(callbacks, *error);
    return nullptr;
  }
  std::shared_ptr<LoggerConfig> loggerConfig;
  if (auto error = MakeLoggerConfig(configuration, version, loggerConfig)) {
    Fail(callbacks, *error);
    return nullptr;
  }

  return std::make_shared<ClientStarter>(
      instanceId, callbacks, keys.id, gameFile, loggerConfig, std::move(libraries), assetIndex,
      std::move(keys.installs), fs::path(keys.javaDir), std::move(javaCommandLine),
      std::move(gameCommandLine), std::move(argumentSubstitutions), keys.mainClass, workDir,
      gameDir);
}

void GameController::AddGameInstance(std::shared_ptr<GameCallbacks> callbacks,
                                     CefRefPtr<CefDictionaryValue> configuration,
                                     CefRefPtr<CefDictionaryValue> version,
                                     CefRefPtr<CefDictionaryValue> installs,
                                     std::vector<GameLibrary> libraries,
                                     std::vector<std::string> gameCommandLine,
                                     std::vector<std::string> javaCommandLine,
                                     Substitutions argumentSubstitutions, int /*progressInterval*/,
                                     bool /*isServer*/) {
  // The id counter has no lock of its own; staying on the UI thread is what protects it.
  CEF_REQUIRE_UI_THREAD();
  std::shared_ptr<GameStarter> starter;
  try {
    // The id is only borrowed at this point. If the request is refused, the counter is not
    // advanced: after a refused instance 3, the next one is 3 again.
    starter = CreateStarter(static_cast<int32_t>(token), callbacks, configuration, version,
                            installs, std::move(libraries), std::move(gameCommandLine),
                            std::move(javaCommandLine), std::move(argumentSubstitutions),
                            workDir);
  } catch (...) {
    Fail(callbacks, LaunchError(LaunchErrors::INTERNAL_ERROR)
                        .WithDetails(boost::current_exception_diagnostic_information()));
    return;
  }
  if (!starter) return;

  std::shared_ptr<GameStarter> filed;
  {
    // The starter is filed before its preparation begins, so a start request or a log listener
    // that arrives during the preparation already finds it.
    boost::unique_lock<boost::shared_mutex> lock(tableMutex);
    filed = starters.emplace(token, starter).first->second;
  }
  try {
    std::thread(PrepareInstance, filed, callbacks).detach();
  } catch (...) {
    // Unprepared, the instance could never be started, and the next add would get its id
    // while the table kept this starter under it.
    {
      boost::unique_lock<boost::shared_mutex> lock(tableMutex);
      auto found = starters.find(token);
      // Compares the pointer as well as the id, so that only the starter filed by this call can be
      // removed.
      if (found != starters.end() && found->second == filed) starters.erase(found);
    }
    Fail(callbacks, LaunchError(LaunchErrors::INTERNAL_ERROR)
                        .WithDetails(boost::current_exception_diagnostic_information()));
    return;
  }
  // Reached only when the starter is filed and its thread is running, so the ids of added
  // instances have no gaps.
  ++token;
}

void GameController::StartGameInstance(int id) {
  CEF_REQUIRE_UI_THREAD();
  // Ids cross the page boundary as signed integers and are unsigned in the tables. The conversion
  // wraps both ways: 3000000000 travels as -1294967296 and comes back as 3000000000.
  uint32_t key = static_cast<uint32_t>(id);
  boost::shared_lock<boost::shared_mutex> lock(tableMutex);
  auto found = starters.find(key);
  // An unknown id is ignored, and so is one whose game is already running, since OnLaunchFinished
  // has taken it out of the starters.
  if (found == starters.end()) return;
  std::weak_ptr<GameController> weak = weak_from_this();
  ContinueOnOwnThread(
      found->second->Start(), [weak, key](boost::future<GameStarter::LaunchResult> done) {
        GameStarter::LaunchResult result;
        try {
          // get() rethrows whatever ended the launch, so it must stay inside the try block.
          result = done.get();
        } catch (...) {
          LOG(ERROR) << "Launch of instance " << key << " ended with "
                     << boost::current_exception_diagnostic_information();
          return;
        }
        // Without its table the game is not started: nobody could see it end.
        if (std::shared_ptr<GameController> self = weak.lock())
          self->OnLaunchFinished(key, std::move(result));
      });
}

// Moves an instance from the starters to the running games. Both changes happen under one
// exclusive lock, so no other thread sees the id in neither table or in both.
void GameController::OnLaunchFinished(uint32_t id, GameStarter::LaunchResult result) {
  // Without callbacks there is no game to follow, and the starter stays filed under its id.
  if (!result.first) return;
  boost::unique_lock<boost::shared_mutex> lock(tableMutex);
  starters.erase(id);
  std::shared_ptr<GameCallbacks> running = runningGames.emplace(id, result.first).first->second;
  std::weak_ptr<GameController> weak = weak_from_this();
  // The lock is still held here. If the game ends at once, OnGameClosed has to wait on the IO
  // thread until this call has returned, so it can't remove the entry too early.
  running->OnPlaying(result.second, delegate->GetAnalytics(),
                     [weak, id](CefRefPtr<CefDictionaryValue> crashInfo, bool reopen) {
                       if (std::shared_ptr<GameController> self = weak.lock())
                         self->OnGameClosed(static_cast<int>(id), crashInfo, reopen);
                     });
}

void GameController::OnGameClosed(int id, CefRefPtr<CefDictionaryValue> crashInfo, bool reopen) {
  // The close callback may come from any thread, even one that is holding tableMutex in
  // OnLaunchFinished. Going to the IO thread first keeps this function from locking the mutex a
  // second time on that thread.
  if (!CefCurrentlyOn(TID_IO)) {
    std::weak_ptr<GameController> weak = weak_from_this();
    PostVoidCefTask(TID_IO, [weak, id, crashInfo, reopen] {
      if (std::shared_ptr<GameController> self = weak.lock()) self->OnGameClosed(id, crashInfo, reopen);
    });
    return;
  }
  uint32_t key = static_cast<uint32_t>(id);
  boost::unique_lock<boost::shared_mutex> lock(tableMutex);
  // Must precede the task posted below: CanClose would otherwise still count this game when the
  // host checks whether it may quit.
  runningGames.erase(key);
  if (!reinstanceBrowser) {
    // With no page to tell, a crash is kept for the next ReinstanceGames call. A normal end is not
    // kept, as the id is then simply absent from the next list of running games.
    if (crashInfo) pendingCrashes[key] = crashInfo;
  } else if (crashInfo) {
    SendCrashed(reinstanceBrowser, key, crashInfo);
  } else {
    CefRefPtr<CefListValue> data = CefListValue::Create();
    data->SetInt(0, id);
    SendReinstance(reinstanceBrowser, GameCallbacks::ON_FINISHED, data);
  }
  // The posted task owns the delegate through this copy and so does not depend on the controller
  // still being alive.
  std::shared_ptr<GameControllerDelegate> host = delegate;
  // A crash brings up the launcher even if reopen is false; only a clean end without reopen leads
  // to the closing check.
  if (!crashInfo && !reopen) {
    CefPostTask(TID_UI, [host] { host->CheckApplicationClose(); });
  } else {
    CefPostTask(TID_UI, [host] { host->CreateLauncherBrowser(); });
  }
}

// Gives a newly attached page the full state, then makes it the receiver of later endings. All of
// it happens under one exclusive lock: a game that ends meanwhile is either already among the
// pending crashes or still in the list, and in that case its end is sent to this page afterwards.
void GameController::ReinstanceGames(CefRefPtr<CefBrowser> browser) {
  CEF_REQUIRE_UI_THREAD();
  boost::unique_lock<boost::shared_mutex> lock(tableMutex);
  LOG(INFO) << "Reinstancing game callbacks...";
  CefRefPtr<CefDictionaryValue> running = CefDictionaryValue::Create();
  for (const auto& [id, callbacks] : runningGames) {
    // The tag is copied because the callbacks keep theirs for the next page that attaches.
    CefRefPtr<CefValue> tag = callbacks->tag ? callbacks->tag->Copy() : CefValue::Create();
    if (tag->GetType() == VTYPE_INVALID) tag->SetNull();
    // Dictionary keys are strings in CEF, so instance 7 is listed under "7".
    running->SetValue(std::to_string(id), tag);
  }
  CefRefPtr<CefListValue> data = CefListValue::Create();
  data->SetDictionary(0, running);
  SendReinstance(browser, GameCallbacks::ON_READY, data);
  for (const auto& [id, crashInfo] : pendingCrashes) SendCrashed(browser, id, crashInfo);
  // Each crash is delivered to one page only, and clearing the records also lets CanClose succeed
  // again.
  pendingCrashes.clear();
  reinstanceBrowser = browser;
}

void GameController::RegisterLogListener(int id, CefRefPtr<CefBrowser> browser) {
  CEF_REQUIRE_IO_THREAD();
  uint32_t key = static_cast<uint32_t>(id);
  // A shared lock is enough, since the tables are only read. It also keeps the id from changing
  // tables between the two lookups.
  boost::shared_lock<boost::shared_mutex> lock(tableMutex);
  auto starter = starters.find(key);
  if (starter != starters.end()) starter->second->SetLogListener(browser);
  auto running = runningGames.find(key);
  if (running != runningGames.end()) running->second->SetLogListener(browser);
}

void GameController::OnBrowserClosed(CefRefPtr<CefBrowser> browser) {
  CEF_REQUIRE_UI_THREAD();
  boost::unique_lock<boost::shared_mutex> lock(tableMutex);
  for (const auto& entry : runningGames) entry.second->RemoveBrowser(browser);
  for (const auto& entry : starters) entry.second->OnBrowserClosed(browser);
  // Later crashes are then stored as pending again until another page attaches. IsSame is used
  // because two references may stand for one browser.
  if (reinstanceBrowser && reinstanceBrowser->IsSame(browser)) reinstanceBrowser = nullptr;
}

bool GameController::CanClose() {
  CEF_REQUIRE_UI_THREAD();
  boost::shared_lock<boost::shared_mutex> lock(tableMutex);
  // An undelivered crash blocks closing just as a running game does. Instances that are still only
  // starters do not count.
  return runningGames.empty() && pendingCrashes.empty();
}
