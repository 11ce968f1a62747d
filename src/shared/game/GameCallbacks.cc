#include "shared/game/GameCallbacks.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <sstream>
#include <string_view>
#include <utility>

#include <boost/asio/post.hpp>
#include <boost/filesystem/operations.hpp>
#include <boost/property_tree/detail/rapidxml.hpp>

#include "include/base/cef_logging.h"
#include "include/cef_process_message.h"
#include "shared/game/LaunchErrors.h"
#include "shared/io/RegularFileReader.h"
#include "shared/ui/AnalyticsEvents.h"

namespace {

const char kLogMessageName[] = "game_instance_log";
const char kXmlDelimiter[] = "</log4j:Event>";
const char kLineDelimiter[] = "\n";
const char kWhiteSpace[] = " \t\n\v\f\r";
const char CRASH_HEADER[] = "#@!@# Game crashed! Crash report saved to: #@!@# ";
const char HARD_CRASH_HEADER[] = "# An error report file with more information is saved as:\n# ";

// A crash report is read into memory and sent to the page; anything bigger is not a report.
constexpr uint64_t kMaxCrashReportSize = 1024 * 1024;

const boost::posix_time::seconds kHeartbeatInterval(600);

std::string Trim(const std::string& text, size_t begin, size_t end) {
  const size_t first = text.find_first_not_of(kWhiteSpace, begin);
  if (first == std::string::npos || first >= end) return std::string();
  const size_t last = text.find_last_not_of(kWhiteSpace, end - 1);
  return text.substr(first, last - first + 1);
}

bool IsWhiteSpace(const std::string& text) {
  return text.find_first_not_of(kWhiteSpace) == std::string::npos;
}

// A malformed event: its raw text from the game, and the reason from the launcher.
void AddMalformedEvent(std::string piece, const std::string& reason,
                       const boost::posix_time::ptime& arrival, std::vector<LogEntry>& entries) {
  entries.emplace_back(LogEntry::Game, LogEntry::Error, "game", "", std::move(piece), arrival);
  entries.emplace_back(LogEntry::Launcher, LogEntry::Error, "monitor", "Process Monitor", reason,
                       arrival);
}

class BadEvent : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

namespace rapidxml = boost::property_tree::detail::rapidxml;

// The parser and the flags of the property tree's XML reader with its options to trim white
// space and to skip comments, used directly: building a tree for every event would cost more
// than everything else done with a line of output.
constexpr int kXmlParseFlags =
    rapidxml::parse_normalize_whitespace | rapidxml::parse_trim_whitespace;

// Far beyond any log4j event (three levels), far below what the parser's recursion, one call
// per element, takes of a thread's stack.
constexpr int kMaxXmlDepth = 256;

size_t SkipPast(const std::string& text, size_t from, const char* end) {
  const size_t at = text.find(end, from);
  return at == std::string::npos ? text.size() : at + std::strlen(end);
}

// True when elements nest deeper than |limit| anywhere in |text|: a scan without recursion,
// made before the recursive parser sees the text. Malformed markup is left to the parser.
bool NestsDeeperThan(const std::string& text, int limit) {
  int depth = 0;
  size_t at = 0;
  while ((at = text.find('<', at)) != std::string::npos) {
    if (text.compare(at, 4, "<!--") == 0) {
      at = SkipPast(text, at + 4, "-->");
    } else if (text.compare(at, 9, "<![CDATA[") == 0) {
      at = SkipPast(text, at + 9, "]]>");
    } else if (at + 1 < text.size() && (text[at + 1] == '?' || text[at + 1] == '!')) {
      at = SkipPast(text, at + 2, ">");
    } else if (at + 1 < text.size() && text[at + 1] == '/') {
      --depth;
      at = SkipPast(text, at + 2, ">");
    } else {
      // The tag's end, past quoted attribute values that may hold '>'.
      size_t end = at + 1;
      char quote = 0;
      for (; end < text.size(); ++end) {
        const char c = text[end];
        if (quote) {
          if (c == quote) quote = 0;
        } else if (c == '"' || c == '\'') {
          quote = c;
        } else if (c == '>') {
          break;
        }
      }
      if (end >= text.size()) return false;
      if (text[end - 1] != '/' && ++depth > limit) return true;
      at = end + 1;
    }
  }
  return false;
}

// An element's text as the property tree reader builds it: its text and CDATA parts joined.
std::string ElementText(const rapidxml::xml_node<char>* element) {
  std::string text;
  for (const rapidxml::xml_node<char>* child = element->first_node(); child;
       child = child->next_sibling()) {
    if (child->type() == rapidxml::node_data || child->type() == rapidxml::node_cdata)
      text.append(child->value(), child->value_size());
  }
  return text;
}

const rapidxml::xml_node<char>* RequiredChild(const rapidxml::xml_node<char>* parent,
                                              const char* name, const char* path) {
  const rapidxml::xml_node<char>* child = parent->first_node(name);
  if (!child || child->type() != rapidxml::node_element)
    throw BadEvent(std::string("No such node (") + path + ")");
  return child;
}

std::string RequiredAttribute(const rapidxml::xml_node<char>* event, const char* name) {
  const rapidxml::xml_attribute<char>* attribute = event->first_attribute(name);
  if (!attribute)
    throw BadEvent(std::string("No such node (log4j:Event.<xmlattr>.") + name + ")");
  return std::string(attribute->value(), attribute->value_size());
}

uint64_t ParseTimestamp(const std::string& text) {
  uint64_t value = 0;
  const char* end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, value);
  if (text.empty() || error != std::errc() || stop != end)
    throw BadEvent("Invalid timestamp '" + text + "'");
  return value;
}

// The text after |header| up to the end of its line names the report; nullopt when the header
// is not in |text|.
std::optional<boost::filesystem::path> CrashReportPathAfter(const std::string& text,
                                                            const char* header) {
  const size_t at = text.find(header);
  if (at == std::string::npos) return std::nullopt;
  const size_t begin = at + std::strlen(header);
  const size_t lineEnd = std::min(text.find('\n', begin), text.size());
  return boost::filesystem::path(Trim(text, begin, lineEnd));
}

void LogUnreadableCrashReport(const boost::filesystem::path& path, const std::string& reason) {
  LOG(ERROR) << "Couldn't read crash report at ####" << path.string() << "#### - " << reason;
}

// The path comes from the game's output, so only a regular file of modest size is read:
// never a link, and never anything that could block the reader (a FIFO, a device).
bool ReadCrashReport(const boost::filesystem::path& path, std::string& text) {
  std::string failure;
  if (RegularFileReader(false, kMaxCrashReportSize).Read(path, text, failure)) return true;
  LogUnreadableCrashReport(path, failure);
  return false;
}

}  // namespace

GameCallbacks::GameCallbacks(int callbackId, CefRefPtr<CefBrowser> browser,
                             bool reopenAfterClose, std::string versionId,
                             CefRefPtr<CefValue> tag)
    : callbackId(callbackId),
      reopenAfterClose(reopenAfterClose),
      versionId(std::move(versionId)),
      tag(std::move(tag)),
      browser(std::move(browser)) {}

GameCallbacks::~GameCallbacks() {
  LOG(INFO) << "Destroying GameCallbacks!";
  std::lock_guard<std::mutex> lock(logRunnerMutex);
  if (logRunner.valid()) {
    logService.stop();
    // A tick cannot release the last reference, but if that ever happened it must not wait
    // for itself.
    if (std::this_thread::get_id() != logThreadId) logRunner.wait();
  }
  // Normally stopped at the game's exit; an instance dropped without one must not leave its
  // heartbeat thread behind.
  if (stopHeartbeat) stopHeartbeat();
  process.reset();
}

CefRefPtr<CefBrowser> GameCallbacks::CurrentBrowser() const {
  std::lock_guard<std::mutex> lock(mutex);
  return browser;
}

void GameCallbacks::DispatchCallback(const std::string& name,
                                     CefRefPtr<CefListValue> data) const {
  CefRefPtr<CefBrowser> target = CurrentBrowser();
  if (!target) return;
  CefRefPtr<CefProcessMessage> message = CefProcessMessage::Create(MESSAGE_NAME);
  CefRefPtr<CefListValue> arguments = message->GetArgumentList();
  arguments->SetInt(0, callbackId);
  arguments->SetString(1, name);
  arguments->SetList(2, data);
  target->SendProcessMessage(PID_RENDERER, message);
}

void GameCallbacks::CloseInstance(CefRefPtr<CefDictionaryValue> crashInfo, bool reopen) {
  CloseCallback callback;
  {
    std::lock_guard<std::mutex> lock(mutex);
    callback = std::move(onClosed);
    onClosed = nullptr;
  }
  if (!callback) return;
  CleanupFiles();
  callback(crashInfo, reopen);
}

void GameCallbacks::OnFailed(std::vector<LaunchError> errors) {
  CefRefPtr<CefListValue> serialized = CefListValue::Create();
  for (size_t i = 0; i < errors.size(); ++i) serialized->SetDictionary(i, errors[i].Serialize());
  CefRefPtr<CefListValue> data = CefListValue::Create();
  data->SetList(0, serialized);
  DispatchCallback(ON_FAILED, data);
  CloseInstance(nullptr, reopenAfterClose);
}

void GameCallbacks::OnReady(int id, uint64_t present, uint64_t total) {
  instanceId = id;
  CefRefPtr<CefListValue> data = CefListValue::Create();
  data->SetInt(0, id);
  data->SetString(1, std::to_string(present));
  data->SetString(2, std::to_string(total));
  DispatchCallback(ON_READY, data);
}

void GameCallbacks::OnProgress(CefRefPtr<CefDictionaryValue> progress) const {
  CefRefPtr<CefListValue> data = CefListValue::Create();
  data->SetInt(0, instanceId);
  data->SetDictionary(1, progress);
  DispatchCallback(ON_PROGRESS, data);
}

void GameCallbacks::OnPlaying(std::shared_ptr<Process> gameProcess,
                              std::shared_ptr<Analytics> analytics,
                              CloseCallback closeCallback) {
  {
    std::lock_guard<std::mutex> lock(mutex);
    onClosed = std::move(closeCallback);
  }
  {
    std::lock_guard<std::mutex> lock(startMutex);
    startInProgress = true;
    startThread = std::this_thread::get_id();
  }
  process = gameProcess;

  // The handlers must not keep this object alive: it holds the process, which holds them.
  std::weak_ptr<GameCallbacks> weak = weak_from_this();
  std::string error;
  if (!process->TrackGameLog(error, [weak](std::string output) {
        if (std::shared_ptr<GameCallbacks> self = weak.lock()) self->OnGameLog(output);
      })) {
    FinishStart(nullptr);
    OnFailed({LaunchError(LaunchErrors::CANT_MONITOR_GAME_OUTPUT)
                  .WithFile(process->GetExecutable())
                  .WithDetails(error)});
    return;
  }
  if (!process->Start(error)) {
    FinishStart(nullptr);
    OnFailed({LaunchError(LaunchErrors::CANT_RUN_JAVA)
                  .WithFile(process->GetExecutable())
                  .WithDetails(error)});
    return;
  }
  if (!process->OnClose(
          [weak](int exitCode) {
            if (std::shared_ptr<GameCallbacks> self = weak.lock()) self->OnGameClose(exitCode);
          },
          error)) {
    FinishStart(nullptr);
    OnFailed({LaunchError(LaunchErrors::CANT_MONITOR_GAME).WithDetails(error)});
    return;
  }

  CefRefPtr<CefListValue> data = CefListValue::Create();
  data->SetInt(0, instanceId);
  DispatchCallback(ON_PLAYING, data);
  FinishStart(analytics && analytics->enabled ? analytics : nullptr);
}

void GameCallbacks::FinishStart(std::shared_ptr<Analytics> heartbeat) {
  std::lock_guard<std::mutex> lock(startMutex);
  // Only a process that reports its exit from within OnClose gets here after the exit.
  if (heartbeat && !gameClosed) {
    std::weak_ptr<GameCallbacks> weak = weak_from_this();
    stopHeartbeat = heartbeat->RepeatEvent(
        *AnalyticsEvents::game_heartbeat, kHeartbeatInterval,
        [weak]() -> CefRefPtr<CefDictionaryValue> {
          if (std::shared_ptr<GameCallbacks> self = weak.lock()) return self->HeartbeatPayload();
          return CefDictionaryValue::Create();
        },
        true);
  }
  startInProgress = false;
  startFinished.notify_all();
}

CefRefPtr<CefDictionaryValue> GameCallbacks::HeartbeatPayload() {
  CefRefPtr<CefDictionaryValue> payload = CefDictionaryValue::Create();
  payload->SetInt("playId", instanceId);
  payload->SetInt("sequenceId", heartbeatSequence++);
  return payload;
}

void GameCallbacks::OnFinished() {
  CefRefPtr<CefListValue> data = CefListValue::Create();
  data->SetInt(0, instanceId);
  DispatchCallback(ON_FINISHED, data);
  CloseInstance(nullptr, reopenAfterClose);
  CancelLogTimer();
}

void GameCallbacks::OnCrashed(boost::filesystem::path reportPath, std::string reportText) {
  CefRefPtr<CefListValue> data = CefListValue::Create();
  data->SetInt(0, instanceId);
  data->SetString(1, versionId);
  data->SetString(2, reportText);
  data->SetString(3, reportPath.string());
  DispatchCallback(ON_CRASHED, data);

  // Nobody heard of the crash: it is kept for the next launcher window.
  CefRefPtr<CefDictionaryValue> crashInfo;
  if (!CurrentBrowser()) {
    crashInfo = CefDictionaryValue::Create();
    crashInfo->SetString("versionId", versionId);
    crashInfo->SetString("crashReport", reportText);
    crashInfo->SetString("crashReportFile", reportPath.string());
  }
  CloseInstance(crashInfo, true);
  CancelLogTimer();
}

bool GameCallbacks::IsBrowser(CefRefPtr<CefBrowser> window) const {
  std::lock_guard<std::mutex> lock(mutex);
  return browser && browser->IsSame(window);
}

void GameCallbacks::RemoveBrowser(CefRefPtr<CefBrowser> window) {
  // A delivery under way finishes first: the window hears nothing once this returns.
  std::lock_guard<std::mutex> delivering(deliveryMutex);
  std::lock_guard<std::mutex> lock(mutex);
  if (browser && browser->IsSame(window)) browser = nullptr;
  if (logListener && logListener->IsSame(window)) {
    logListener = nullptr;
    CancelLogTimer();
  }
}

void GameCallbacks::RemoveOnFinish(boost::filesystem::path path) {
  std::lock_guard<std::mutex> lock(mutex);
  filesToRemove.push_back(std::move(path));
}

void GameCallbacks::CleanupFiles() {
  std::vector<boost::filesystem::path> paths;
  {
    std::lock_guard<std::mutex> lock(mutex);
    paths = filesToRemove;
  }
  for (const boost::filesystem::path& path : paths) {
    boost::system::error_code error;
    boost::filesystem::remove_all(path, error);
    if (error) {
      LOG(ERROR) << "Couldn't remove " << path.string() << ": " << error.category().name() << ":"
                 << error.value();
    }
  }
}

void GameCallbacks::Log(LogEntry entry) {
  WriteToEngineLog(entry);
  std::lock_guard<std::mutex> lock(mutex);
  pendingLogs.Push(entry);
}

void GameCallbacks::WriteToEngineLog(const LogEntry& entry) {
  LOG(INFO) << entry.ToString();
}

void GameCallbacks::QueueWritten(const std::vector<LogEntry>& entries) {
  std::lock_guard<std::mutex> lock(mutex);
  for (const LogEntry& entry : entries) pendingLogs.Push(entry);
}

void GameCallbacks::LogAll(std::vector<LogEntry> entries, const std::vector<size_t>& kept) {
  if (LOG_IS_ON(INFO)) {
    for (const LogEntry& entry : entries) WriteToEngineLog(entry);
  }
  std::lock_guard<std::mutex> lock(mutex);
  // Older texts of the same output would only be pushed out again at once.
  const size_t first = kept.size() > lastLines.capacity() ? kept.size() - lastLines.capacity() : 0;
  for (size_t i = first; i < kept.size(); ++i) lastLines.push_back(entries[kept[i]].message);
  for (const LogEntry& entry : entries) pendingLogs.Push(entry);
}

void GameCallbacks::ProcessLogMessages() {
  DeliverLogs(false);
}

void GameCallbacks::DeliverLogs(bool last) {
  // Deliveries keep their order; the queue itself is only held long enough to take it, so
  // the output reader never waits while a large batch is converted.
  std::lock_guard<std::mutex> delivering(deliveryMutex);
  CefRefPtr<CefBrowser> listener;
  LogQueue batch;
  {
    std::lock_guard<std::mutex> lock(mutex);
    listener = logListener;
    if (last) logListener = nullptr;
    if (!listener || pendingLogs.Empty()) return;
    batch = std::move(pendingLogs);
    pendingLogs = LogQueue();
  }
  CefRefPtr<CefProcessMessage> message = CefProcessMessage::Create(kLogMessageName);
  CefRefPtr<CefListValue> arguments = message->GetArgumentList();
  arguments->SetSize(batch.Size() + 1);
  arguments->SetInt(0, instanceId);
  size_t index = 1;
  batch.ForEach([&arguments, &index](const LogQueue::View& entry) {
    arguments->SetList(index++, LogEntry::MakeCefList(entry.time, entry.source, entry.level,
                                                      entry.thread, entry.message, entry.logger));
  });
  listener->SendProcessMessage(PID_RENDERER, message);
}

void GameCallbacks::SetLogListener(CefRefPtr<CefBrowser> window) {
  {
    std::lock_guard<std::mutex> lock(mutex);
    logListener = window;
  }
  // Every timer operation runs on the log thread, so a tick re-arming the timer never races
  // with a registration.
  boost::asio::post(logService, [this] { ArmLogTimer(); });
  EnsureLogThread();
}

void GameCallbacks::ArmLogTimer() {
  // A wait still pending is cancelled here; its handler flushes at once, to the new listener.
  logTimer.expires_from_now(logInterval);
  logTimer.async_wait([this](const boost::system::error_code& error) { TickLogMessages(error); });
}

void GameCallbacks::CancelLogTimer() {
  boost::asio::post(logService, [this] { logTimer.cancel(); });
}

void GameCallbacks::EnsureLogThread() {
  std::lock_guard<std::mutex> lock(logRunnerMutex);
  if (logRunner.valid()) return;
  // One thread for the life of the object: the destructor's wait then covers every tick.
  logWork.emplace(boost::asio::make_work_guard(logService));
  std::packaged_task<void()> run([this] { logService.run(); });
  logRunner = run.get_future();
  std::thread thread(std::move(run));
  logThreadId = thread.get_id();
  thread.detach();
}

void GameCallbacks::TickLogMessages(const boost::system::error_code& error) {
  ProcessLogMessages();
  if (!error) ArmLogTimer();
}

void GameCallbacks::SetXMLLogging() {
  xmlLogging = true;
}

void GameCallbacks::OnGameLog(const std::string& output) {
  std::lock_guard<std::mutex> reading(outputMutex);
  const bool xml = xmlLogging;
  const std::string_view delimiter = xml ? kXmlDelimiter : kLineDelimiter;

  // Only the tail of what was kept can complete a delimiter with the new output.
  const size_t searchFrom =
      partialOutput.size() >= delimiter.size() ? partialOutput.size() - delimiter.size() + 1 : 0;
  partialOutput += output;

  // Everything this output completes arrived now, at once.
  const boost::posix_time::ptime arrival = LogEntry::Now();
  std::vector<LogEntry> entries;
  std::vector<size_t> kept;  // the entries whose messages go into the last lines
  size_t position = 0;
  for (size_t at = partialOutput.find(delimiter, searchFrom); at != std::string::npos;
       at = partialOutput.find(delimiter, position)) {
    const size_t end = at + delimiter.size();
    std::string piece = Trim(partialOutput, position, end);
    if (xml)
      HandleXmlPiece(std::move(piece), arrival, entries, kept);
    else
      HandlePlainPiece(std::move(piece), arrival, entries, kept);
    position = end;
  }
  if (position == 0) return;
  partialOutput.erase(0, position);
  LogAll(std::move(entries), kept);
}

void GameCallbacks::HandlePlainPiece(std::string piece, const boost::posix_time::ptime& arrival,
                                     std::vector<LogEntry>& entries, std::vector<size_t>& kept) {
  kept.push_back(entries.size());
  entries.emplace_back(LogEntry::Game, LogEntry::Info, "game", "", std::move(piece), arrival);
}

void GameCallbacks::HandleXmlPiece(std::string piece, const boost::posix_time::ptime& arrival,
                                   std::vector<LogEntry>& entries, std::vector<size_t>& kept) {
  if (NestsDeeperThan(piece, kMaxXmlDepth)) {
    AddMalformedEvent(std::move(piece),
                      "Elements nested more than " + std::to_string(kMaxXmlDepth) + " levels deep",
                      arrival, entries);
    return;
  }
  try {
    std::vector<char> buffer(piece.begin(), piece.end());
    buffer.push_back('\0');
    rapidxml::xml_document<char> document;
    document.parse<kXmlParseFlags>(buffer.data());
    const rapidxml::xml_node<char>* event = RequiredChild(&document, "log4j:Event", "log4j:Event");
    std::string message =
        ElementText(RequiredChild(event, "log4j:Message", "log4j:Event.log4j:Message"));
    const rapidxml::xml_node<char>* throwableNode = event->first_node("log4j:Throwable");
    const std::string throwable = throwableNode ? ElementText(throwableNode) : std::string();
    const std::string level = RequiredAttribute(event, "level");
    const uint64_t timestamp = ParseTimestamp(RequiredAttribute(event, "timestamp"));
    std::string thread = RequiredAttribute(event, "thread");
    std::string logger = RequiredAttribute(event, "logger");
    if (!throwable.empty()) message += "\n" + throwable;
    kept.push_back(entries.size());
    entries.emplace_back(LogEntry::Game, LogEntry::LevelByString(level), std::move(logger),
                         std::move(thread), std::move(message),
                         LogEntry::TimeFromEpochMS(timestamp));
  } catch (const rapidxml::parse_error& error) {
    AddMalformedEvent(std::move(piece), error.what(), arrival, entries);
  } catch (const BadEvent& error) {
    // Well-formed, but not an event: a missing attribute or message, or a bad timestamp.
    AddMalformedEvent(std::move(piece), error.what(), arrival, entries);
  }
}

std::optional<boost::filesystem::path> GameCallbacks::FindCrashReport() {
  std::lock_guard<std::mutex> lock(mutex);
  for (const std::string& text : lastLines) {
    std::optional<boost::filesystem::path> path = CrashReportPathAfter(text, CRASH_HEADER);
    if (!path) path = CrashReportPathAfter(text, HARD_CRASH_HEADER);
    if (path) return path;
  }
  return std::nullopt;
}

void GameCallbacks::OnGameClose(int exitCode) {
  std::function<void()> stop;
  {
    // A game that ends at once may get here while "playing" is still being sent and the
    // heartbeat started; the end waits for them.
    std::unique_lock<std::mutex> lock(startMutex);
    if (startThread != std::this_thread::get_id())
      startFinished.wait(lock, [this] { return !startInProgress; });
    gameClosed = true;
    stop = std::move(stopHeartbeat);
    stopHeartbeat = nullptr;
  }

  {
    std::lock_guard<std::mutex> reading(outputMutex);
    // Between and after log4j events white space is the layout's: the line end that follows
    // the last event is no output of the game's.
    const bool meaningful = !partialOutput.empty() && !(xmlLogging && IsWhiteSpace(partialOutput));
    if (meaningful) {
      Log(LogEntry(LogEntry::Info, partialOutput));
      std::lock_guard<std::mutex> lock(mutex);
      lastLines.push_back(partialOutput);
    }
    partialOutput.clear();
  }

  const bool crashed = exitCode != 0;
  boost::filesystem::path reportPath;
  std::string reportText;
  if (crashed) {
    if (std::optional<boost::filesystem::path> found = FindCrashReport()) {
      reportPath = *found;
      ReadCrashReport(reportPath, reportText);
    }
  }

  if (stop) stop();

  const std::string code = std::to_string(exitCode);
  Log(crashed ? LogEntry(LogEntry::Launcher, LogEntry::Fatal, "monitor", "Process Monitor",
                         "Process crashed with exit code " + code, LogEntry::Now())
              : LogEntry(LogEntry::Launcher, LogEntry::Info, "monitor", "Process Monitor",
                         "Process ended with exit code " + code, LogEntry::Now()));
  // The last delivery: nothing goes to the listener after it.
  DeliverLogs(true);

  if (crashed)
    OnCrashed(reportPath, reportText);
  else
    OnFinished();
}
