#ifndef SHARED_GAME_CLIENTSTARTER_H_
#define SHARED_GAME_CLIENTSTARTER_H_

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include <boost/asio/deadline_timer.hpp>
#include <boost/asio/io_service.hpp>
#include <boost/date_time/posix_time/posix_time_duration.hpp>
#include <boost/filesystem/path.hpp>
#include <boost/optional.hpp>

#include "include/cef_base.h"
#include "include/cef_browser.h"
#include "include/cef_values.h"
#include "shared/game/GameLibrary.h"
#include "shared/game/GameStarter.h"
#include "shared/game/LaunchError.h"
#include "shared/game/LogEntry.h"

class AssetIndex;
class AssetObject;
class Downloadable;
class GameCallbacks;
class GameFile;
class LoggerConfig;

// The starter of a client version: turns the instance's descriptions into downloads, checks
// them, and runs the launch from the downloads to the game process.
// Always held by std::shared_ptr: the threads of its launch hold it too.
class ClientStarter : public GameStarter, public std::enable_shared_from_this<ClientStarter> {
 public:
  using Installs = std::map<std::string, std::string>;
  using Substitutions = std::unordered_map<std::string, std::string>;

  ClientStarter(int32_t instanceId, std::shared_ptr<GameCallbacks> callbacks,
                std::string versionId, CefRefPtr<GameFile> gameFile,
                std::shared_ptr<LoggerConfig> loggerConfig, std::vector<GameLibrary> libraries,
                std::shared_ptr<AssetIndex> assetIndex, Installs installs,
                boost::filesystem::path javaPath, std::vector<std::string> jvmArguments,
                std::vector<std::string> gameArguments, Substitutions substitutions,
                std::string mainClass, boost::filesystem::path workDir,
                boost::filesystem::path gameDir);
  ~ClientStarter() override;

  ClientStarter(const ClientStarter&) = delete;
  ClientStarter& operator=(const ClientStarter&) = delete;

  void Prepare() override;
  boost::future<LaunchResult> Start() override;
  void OnBrowserClosed(CefRefPtr<CefBrowser> browser) override;
  void SetLogListener(CefRefPtr<CefBrowser> browser) override;

  boost::filesystem::path getObjectPath(const std::shared_ptr<AssetObject>& object) const;
  void getObjectVirtualPaths(const std::string& indexId, const std::shared_ptr<AssetObject>& object,
                             std::vector<boost::filesystem::path>& paths) const;

  // Preparation: keeps in |installs| only the descriptions that the launch must write.
  bool CheckInstallation();

  // The launch stages, in the order the launch runs them.
  bool DownloadFiles();
  bool ExtractLibraries();
  bool ConfigureLogging();
  bool InstallVersion();
  bool ReconstructAssets();
  LaunchResult StartGame();

  boost::optional<LaunchError> CreateTempDir(std::shared_ptr<boost::filesystem::path> folder) const;
  boost::optional<LaunchError> ExtractLibrary(const GameLibrary& library,
                                              const boost::filesystem::path& folder) const;

  std::string SubstituteArgument(const std::string& argument) const;
  std::string GetArgumentReplacement(const std::string& key) const;

  // Read access for the launch's observers and tests.
  const std::vector<std::shared_ptr<Downloadable>>& GetDownloadQueue() const {
    return downloadQueue;
  }
  const std::vector<std::pair<GameLibrary, std::shared_ptr<Downloadable>>>& GetNatives() const {
    return natives;
  }
  const std::string& GetClasspath() const { return classpath; }
  const Installs& GetInstalls() const { return installs; }
  uint64_t GetTotalBytes() const { return totalBytes; }
  uint64_t GetDoneBytes() const { return doneBytes; }
  const boost::filesystem::path& GetNativesDir() const { return nativesDir; }
  const boost::filesystem::path& GetGameDir() const { return gameDir; }
  const boost::filesystem::path& GetAssetsDir() const { return assetsDir; }
  const std::shared_ptr<GameCallbacks>& GetCallbacks() const { return callbacks; }
  const std::shared_ptr<AssetIndex>& GetAssetIndex() const { return assetIndex; }

 private:
  // The slot through which the download worker tells the progress reports which item runs.
  class CurrentDownload;
  // The jar being unpacked, replaced by the extraction worker and read by the reports.
  class CurrentName;
  // The preparation tasks and their results, shared with the pool threads.
  class PreparationRun;

  LaunchResult RunLaunch();
  // Ends a launch: the flag is cleared first when the instance may start again, then the held
  // failures go to the page.
  void EndLaunch(bool startable);

  // A stage's failure flag: whoever sets it first reports, so a stage fails at most once.
  using FailedFlag = std::shared_ptr<std::atomic<bool>>;
  using Timer = std::shared_ptr<boost::asio::deadline_timer>;

  void UpdateDownloadProgress(const boost::system::error_code& error, Timer timer,
                              FailedFlag failed, std::shared_ptr<CurrentDownload> current) const;
  void UpdateExtractProgress(const boost::system::error_code& error, Timer timer,
                             FailedFlag failed, std::shared_ptr<CurrentName> currentName) const;
  // Runs a stage's event loop until its worker is done; an exception of the loop ends the
  // stage as a failure instead of leaving the worker behind.
  void RunStageLoop(const std::shared_ptr<boost::asio::io_service>& service, const Timer& timer,
                    const FailedFlag& failed, boost::future<void>& workerDone) const;
  void FailOnce(const FailedFlag& failed, const LaunchError& error) const;
  void DownloadWorker(std::vector<std::shared_ptr<Downloadable>> queue, LogSink log,
                      std::shared_ptr<boost::asio::io_service> service, Timer timer,
                      FailedFlag failed, std::shared_ptr<CurrentDownload> current);
  void ExtractWorker(std::shared_ptr<boost::asio::io_service> service, Timer timer,
                     FailedFlag failed, std::shared_ptr<CurrentName> currentName);
  void RemoveNativesDir();
  // The value of a placeholder; |fromPage| tells whether the page supplied it.
  std::string ResolvePlaceholder(const std::string& key, bool& fromPage) const;

  // Preparation steps; each returns false after it has reported.
  bool EnsureGameDirectory();
  bool FetchAssetIndex();
  bool CheckQueuedFiles();
  void CountBytesAndReportReady();

  void Log(LogEntry::Level level, const std::string& message) const;
  void Fail(const LaunchError& error) const;

  std::shared_ptr<GameCallbacks> callbacks;
  int32_t instanceId;
  std::vector<GameLibrary> libraries;
  std::vector<std::pair<GameLibrary, std::shared_ptr<Downloadable>>> natives;
  std::string versionId;
  Installs installs;
  std::shared_ptr<AssetIndex> assetIndex;
  CefRefPtr<GameFile> gameFile;
  std::shared_ptr<LoggerConfig> loggerConfig;
  std::vector<std::shared_ptr<Downloadable>> downloadQueue;
  boost::posix_time::time_duration updateInterval;
  uint64_t totalBytes;
  std::atomic<uint64_t> doneBytes;
  std::vector<std::string> jvmArguments;
  boost::filesystem::path javaPath;
  boost::filesystem::path nativesDir;
  std::string classpath;
  std::string mainClass;
  std::vector<std::string> gameArguments;
  boost::filesystem::path versionsDir;
  boost::filesystem::path librariesDir;
  boost::filesystem::path assetsDir;
  boost::filesystem::path gameDir;
  Substitutions substitutions;

  // Set once the preparation has ended with "ready", before the page hears it; a launch reads
  // what the preparation wrote only after seeing it.
  std::atomic<bool> prepared{false};
  // Set from a start until the launch has ended, so that a second start cannot run the stages
  // twice at once. Cleared before the launch's last message: a page that starts again when
  // it hears "failed" is not turned away.
  std::atomic<bool> launching{false};
  // While a launch runs its failures are held back, and sent once it has ended.
  mutable std::mutex failureMutex;
  mutable bool holdingFailures = false;
  mutable std::vector<LaunchError> heldFailures;
};

// Every regular file below the virtual root of |indexId|, in ascending path order.
std::set<boost::filesystem::path> collectExistingPaths(const boost::filesystem::path& assetsDir,
                                                       const std::string& indexId);

#endif  // SHARED_GAME_CLIENTSTARTER_H_
