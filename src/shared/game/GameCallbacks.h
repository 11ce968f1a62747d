#ifndef SHARED_GAME_GAMECALLBACKS_H_
#define SHARED_GAME_GAMECALLBACKS_H_

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <boost/asio/deadline_timer.hpp>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_service.hpp>
#include <boost/circular_buffer.hpp>
#include <boost/date_time/posix_time/posix_time_types.hpp>
#include <boost/filesystem/path.hpp>

#include "include/cef_browser.h"
#include "include/cef_values.h"
#include "osx/io/Process.h"
#include "shared/game/LaunchError.h"
#include "shared/game/LogEntry.h"
#include "shared/game/LogQueue.h"
#include "shared/ui/Analytics.h"

// One game instance's link to the page that created it and the monitor of its game: the
// lifecycle notifications, the log queue with its listener, the reading of the game's output
// and the crash check at its end. Always held by std::shared_ptr.
class GameCallbacks : public std::enable_shared_from_this<GameCallbacks> {
 public:
  static constexpr const char MESSAGE_NAME[] = "game_callback";
  static constexpr const char ON_FAILED[] = "failed";
  static constexpr const char ON_READY[] = "ready";
  static constexpr const char ON_PROGRESS[] = "progress";
  static constexpr const char ON_PLAYING[] = "playing";
  static constexpr const char ON_FINISHED[] = "finished";
  static constexpr const char ON_CRASHED[] = "crashed";

  // Crash information (or null) and whether the launcher window is to be shown again.
  using CloseCallback = std::function<void(CefRefPtr<CefDictionaryValue>, bool)>;

  GameCallbacks(int callbackId, CefRefPtr<CefBrowser> browser, bool reopenAfterClose,
                std::string versionId, CefRefPtr<CefValue> tag);
  ~GameCallbacks();

  GameCallbacks(const GameCallbacks&) = delete;
  GameCallbacks& operator=(const GameCallbacks&) = delete;

  void DispatchCallback(const std::string& name, CefRefPtr<CefListValue> data) const;
  void OnFailed(std::vector<LaunchError> errors);
  void OnReady(int id, uint64_t present, uint64_t total);
  void OnProgress(CefRefPtr<CefDictionaryValue> progress) const;
  void OnPlaying(std::shared_ptr<Process> process, std::shared_ptr<Analytics> analytics,
                 CloseCallback closeCallback);
  void OnFinished();
  void OnCrashed(boost::filesystem::path reportPath, std::string reportText);
  bool IsBrowser(CefRefPtr<CefBrowser> window) const;
  void RemoveBrowser(CefRefPtr<CefBrowser> window);
  void RemoveOnFinish(boost::filesystem::path path);
  void CleanupFiles();

  // Any thread. Written to the engine log and queued for the page's log listener.
  void Log(LogEntry entry);
  // Any thread: the two halves of Log, for a producer of many entries in a row (a preparation
  // task). Each entry goes to the engine log as it is made, and all of them are queued in one
  // go, so that the producers do not meet at the queue's lock for every line.
  static void WriteToEngineLog(const LogEntry& entry);
  void QueueWritten(const std::vector<LogEntry>& entries);
  void SetLogListener(CefRefPtr<CefBrowser> window);
  void TickLogMessages(const boost::system::error_code& error);
  void ProcessLogMessages();
  // Before the game starts: the output is then read as log4j XML events.
  void SetXMLLogging();
  void OnGameLog(const std::string& output);
  void OnGameClose(int exitCode);

  const int callbackId;
  std::atomic<int> instanceId{-1};
  const bool reopenAfterClose;
  const std::string versionId;
  // The page's opaque tag, handed back to a page that attaches later.
  const CefRefPtr<CefValue> tag;

 private:
  void CloseInstance(CefRefPtr<CefDictionaryValue> crashInfo, bool reopen);
  CefRefPtr<CefBrowser> CurrentBrowser() const;
  void DeliverLogs(bool last);
  void LogAll(std::vector<LogEntry> entries, const std::vector<size_t>& kept);
  void HandlePlainPiece(std::string piece, const boost::posix_time::ptime& arrival,
                        std::vector<LogEntry>& entries, std::vector<size_t>& kept);
  void HandleXmlPiece(std::string piece, const boost::posix_time::ptime& arrival,
                      std::vector<LogEntry>& entries, std::vector<size_t>& kept);
  std::optional<boost::filesystem::path> FindCrashReport();
  void FinishStart(std::shared_ptr<Analytics> heartbeat);
  CefRefPtr<CefDictionaryValue> HeartbeatPayload();
  void ArmLogTimer();
  void CancelLogTimer();
  void EnsureLogThread();

  CefRefPtr<CefBrowser> browser;
  std::shared_ptr<Process> process;
  CloseCallback onClosed;
  LogQueue pendingLogs;
  CefRefPtr<CefBrowser> logListener;
  // Guards the browser, the close callback, the log queue, its listener, the kept lines and
  // the files to remove.
  mutable std::mutex mutex;
  // Taken before |mutex|: one delivery to the listener at a time, in order.
  std::mutex deliveryMutex;
  boost::circular_buffer<std::string> lastLines{5};
  std::vector<boost::filesystem::path> filesToRemove;
  std::atomic<bool> xmlLogging{false};

  // Serialises the reading of output with the handling of what is left at the exit.
  std::mutex outputMutex;
  std::string partialOutput;

  // The start, from attaching the handlers to "playing" and the heartbeat; the game's end
  // waits for it to finish.
  std::mutex startMutex;
  std::condition_variable startFinished;
  bool startInProgress = false;
  std::thread::id startThread;
  bool gameClosed = false;
  std::function<void()> stopHeartbeat;
  std::atomic<int> heartbeatSequence{0};

  boost::asio::io_service logService;
  std::mutex logRunnerMutex;
  std::optional<boost::asio::executor_work_guard<boost::asio::io_service::executor_type>>
      logWork;
  std::future<void> logRunner;
  std::thread::id logThreadId;
  const boost::posix_time::time_duration logInterval = boost::posix_time::milliseconds(500);
  boost::asio::deadline_timer logTimer{logService};
};

#endif  // SHARED_GAME_GAMECALLBACKS_H_
