#include "shared/game/ClientStarter.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <condition_variable>
#include <exception>
#include <limits>
#include <thread>

#include <boost/exception/diagnostic_information.hpp>
#include <boost/filesystem/operations.hpp>
#include <boost/thread/future.hpp>

#include "include/base/cef_logging.h"
#include "include/cef_stream.h"
#include "include/cef_zip_reader.h"
#include "osx/io/LastErrorCode.h"
#include "osx/io/Process.h"
#include "shared/game/AssetIndex.h"
#include "shared/game/Downloadable.h"
#include "shared/game/GameCallbacks.h"
#include "shared/game/GameFile.h"
#include "shared/game/LaunchErrors.h"
#include "shared/game/LogEntry.h"
#include "shared/game/LoggerConfig.h"
#include "shared/game/PathElement.h"
#include "shared/io/SHA1.h"
#include "shared/io/Settings.h"

namespace fs = boost::filesystem;

namespace {

using PreparationResult = boost::optional<LaunchError>;
using Sha1Future = boost::shared_future<boost::optional<std::string>>;

const char kJavaVersion[] = "1.8.0_25";
const char kLauncherName[] = "tessarion-launcher";
const char kLauncherVersion[] = "2.1.1433";
const char kTempDirPattern[] = "%%%%-%%%%-%%%%-%%%%";
// Natives folders are fresh names; a clash with an existing folder is retried, not reused.
const int kTempDirAttempts = 16;
const size_t kExtractChunk = 64 * 1024;

Sha1Future ReadyDigest(boost::optional<std::string> digest) {
  return boost::make_ready_future(std::move(digest)).share();
}

LogSink LogSinkFor(const std::shared_ptr<GameCallbacks>& callbacks) {
  return [callbacks](LogEntry entry) { callbacks->Log(std::move(entry)); };
}

uint64_t SizeOrZero(const AtomicOptionalSize& size) { return size.value_or(0); }

// Expected size when known, else what is on disk, else nothing: the rule by which both the
// ready counts and the extraction progress count a file.
uint64_t ExpectedBytes(const Downloadable& item) {
  if (boost::optional<uint64_t> expected = item.expectedSize.load()) return *expected;
  return SizeOrZero(item.localSize);
}

uint64_t SaturatingSubtract(uint64_t a, uint64_t b) { return a > b ? a - b : 0; }

double Fraction(uint64_t part, uint64_t whole) {
  // With nothing to count the page still gets a number it can show.
  if (whole == 0) return 0.0;
  return static_cast<double>(part) / static_cast<double>(whole);
}

std::string CurrentExceptionText() {
  return boost::current_exception_diagnostic_information(true);
}

// One preparation task: never lets an exception out, so it has a result exactly once.
PreparationResult PrepareEntry(Downloadable& entry, const LogSink& log) {
  try {
    LogSink copy = log;
    return entry.Prepare(copy);
  } catch (...) {
    std::string text = CurrentExceptionText();
    log(LogEntry(LogEntry::Debug, text));
    return LaunchError(LaunchErrors::INTERNAL_ERROR)
        .WithDisplayName("Preparing " + entry.displayName)
        .WithDetails(text);
  }
}

bool EnsureFolder(const fs::path& folder, boost::system::error_code& error) {
  error.clear();
  fs::create_directories(folder, error);
  if (error) return false;
  fs::file_status status = fs::status(folder, error);
  if (error) return false;
  return fs::is_directory(status);
}

CefRefPtr<CefDictionaryValue> ProgressDictionary(const std::string& versionId,
                                                 const std::string& status, uint64_t current,
                                                 uint64_t total, const std::string& fileName) {
  CefRefPtr<CefDictionaryValue> progress = CefDictionaryValue::Create();
  progress->SetString("versionId", versionId);
  progress->SetString("javaVersion", kJavaVersion);
  progress->SetString("status", status);
  progress->SetDouble("percent", Fraction(current, total));
  progress->SetInt("currentBytes", static_cast<int32_t>(static_cast<uint32_t>(current)));
  progress->SetInt("totalBytes", static_cast<int32_t>(static_cast<uint32_t>(total)));
  progress->SetString("currentFilename", fileName);
  return progress;
}

// Writes |text| to |target| through a temporary file beside it, so that a failed or short
// write never leaves a truncated description in place.
boost::optional<LaunchError> WriteFileAtomically(const fs::path& target, const std::string& text) {
  boost::system::error_code error;
  // A short name of its own, so that any id whose description fits the folder also fits here.
  fs::path temp = target.parent_path() / fs::unique_path(".%%%%-%%%%-%%%%.tmp", error);
  if (error) {
    return LaunchError(LaunchErrors::FAILED_TO_INSTALL_VERSION).WithFile(target).WithError(error);
  }
  CefRefPtr<CefStreamWriter> writer = CefStreamWriter::CreateForFile(temp.string());
  if (!writer) {
    return LaunchError(LaunchErrors::FAILED_TO_INSTALL_VERSION)
        .WithFile(target)
        .WithError(GetLastErrorCode());
  }
  size_t written = text.empty() ? 0 : writer->Write(text.data(), 1, text.size());
  boost::system::error_code writeError = GetLastErrorCode();
  bool flushed = writer->Flush() == 0;
  writer = nullptr;
  if (written != text.size() || !flushed) {
    fs::remove(temp, error);
    return LaunchError(LaunchErrors::FAILED_TO_INSTALL_VERSION)
        .WithFile(target)
        .WithError(writeError)
        .WithDetails("Wrote " + std::to_string(written) + " of " + std::to_string(text.size()) +
                     " bytes");
  }
  fs::rename(temp, target, error);
  if (error) {
    boost::system::error_code ignored;
    fs::remove(temp, ignored);
    return LaunchError(LaunchErrors::FAILED_TO_INSTALL_VERSION).WithFile(target).WithError(error);
  }
  return boost::none;
}

}  // namespace

// The download in progress, replaced by the worker and read by the progress reports.
class ClientStarter::CurrentDownload {
 public:
  explicit CurrentDownload(std::shared_ptr<Downloadable> item) : item_(std::move(item)) {}

  void Set(std::shared_ptr<Downloadable> item) {
    std::lock_guard<std::mutex> lock(mutex_);
    item_ = std::move(item);
  }
  std::shared_ptr<Downloadable> Get() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return item_;
  }

 private:
  mutable std::mutex mutex_;
  std::shared_ptr<Downloadable> item_;
};

// The preparation tasks of one preparation, one per queued file, taken in queue order by the
// pool threads. The threads and the waiting preparation share it, so that nothing a thread
// uses goes away before the thread is done with it. The asset objects' entries are made by
// the preparation's own thread while the pool checks, each before its task needs it: that
// thread only waits otherwise, and making tens of thousands of entries before the checks, or
// in their tasks, lengthened the preparation.
class ClientStarter::PreparationRun {
 public:
  // About the lines of sixty files checked by size.
  static constexpr size_t kQueuedTogether = 200;

  // |queue| holds the entries known before the asset index; the objects' follow in index
  // order.
  PreparationRun(std::vector<std::shared_ptr<Downloadable>> queue,
                 std::shared_ptr<const AssetIndex> assetIndex, std::string objectsBaseUrl,
                 std::string objectsDir, std::shared_ptr<GameCallbacks> callbacks)
      : queue_(std::move(queue)),
        firstObject_(queue_.size()),
        assetIndex_(std::move(assetIndex)),
        objectsBaseUrl_(std::move(objectsBaseUrl)),
        objectsDir_(std::move(objectsDir)),
        callbacks_(std::move(callbacks)),
        tasks_(firstObject_ + assetIndex_->objects.size()),
        errors_(tasks_),
        made_(firstObject_),
        remaining_(tasks_) {
    queue_.resize(tasks_);
  }

  // On a pool thread: runs tasks until none is left.
  void Work() {
    std::vector<LogEntry> lines;
    // Each line is in the engine log as soon as it is made; the page's queue gets the lines
    // of several tasks together, so that the two threads seldom meet at its lock.
    const LogSink log = [&lines](LogEntry entry) {
      GameCallbacks::WriteToEngineLog(entry);
      lines.push_back(std::move(entry));
    };
    size_t unqueued = 0;
    for (size_t task = next_++; task < tasks_; task = next_++) {
      if (PreparationResult error = RunTask(task, log))
        errors_[task] = std::make_unique<LaunchError>(std::move(*error));
      ++unqueued;
      if (lines.size() >= kQueuedTogether) QueueLines(lines, unqueued);
    }
    QueueLines(lines, unqueued);
  }

  // On the preparation's thread, once the pool runs: the asset objects' entries, in queue
  // order. Never throws.
  void MakeObjectEntries() {
    for (size_t task = firstObject_; task < tasks_; ++task) {
      try {
        queue_[task] = MakeObjectEntry(*assetIndex_->objects[task - firstObject_]);
      } catch (...) {
        // Its task finds no entry and leaves the slot to this error.
        errors_[task] = std::make_unique<LaunchError>(
            LaunchError(LaunchErrors::INTERNAL_ERROR).WithDetails(CurrentExceptionText()));
      }
      made_.store(task + 1, std::memory_order_release);
      made_.notify_all();
    }
  }

  // One slot per task in queue order, once every task has run: empty for a task that found
  // nothing wrong.
  std::vector<std::unique_ptr<LaunchError>> Wait() {
    std::unique_lock<std::mutex> lock(mutex_);
    done_.wait(lock, [this] { return finished_ || tasks_ == 0; });
    return std::move(errors_);
  }

  // The whole queue, after Wait (or when no thread ever ran). An entry that could not be made
  // is left out; its error is among Wait's.
  std::vector<std::shared_ptr<Downloadable>> TakeQueue() {
    queue_.erase(std::remove(queue_.begin(), queue_.end(), nullptr), queue_.end());
    return std::move(queue_);
  }

 private:
  // Tasks count as done only once their lines are queued: the preparation's own lines after
  // the wait must follow them in the queue as they do in the engine log.
  void QueueLines(std::vector<LogEntry>& lines, size_t& tasks) {
    if (tasks == 0) return;
    callbacks_->QueueWritten(lines);
    lines.clear();
    const size_t done = tasks;
    tasks = 0;
    // The last task tells the waiter; the count's order makes every result visible to it.
    if (remaining_.fetch_sub(done, std::memory_order_acq_rel) == done) {
      std::lock_guard<std::mutex> lock(mutex_);
      finished_ = true;
      done_.notify_all();
    }
  }

  PreparationResult RunTask(size_t task, const LogSink& log) {
    WaitUntilMade(task);
    if (!queue_[task]) return boost::none;
    return PrepareEntry(*queue_[task], log);
  }

  void WaitUntilMade(size_t task) {
    size_t made = made_.load(std::memory_order_acquire);
    while (made <= task) {
      made_.wait(made, std::memory_order_acquire);
      made = made_.load(std::memory_order_acquire);
    }
  }

  std::shared_ptr<Downloadable> MakeObjectEntry(const AssetObject& object) const {
    // "<first two digits>/<hash>" is the same below the folder and the server, and it needs
    // no path arithmetic.
    const std::string& relative = object.relativePath.native();
    return std::make_shared<Downloadable>(
        objectsBaseUrl_ + relative, fs::path(objectsDir_ + '/' + relative),
        object.names.front().filename().string(), boost::optional<uint64_t>(object.size),
        boost::optional<std::string>(object.hash), false);
  }

  // An object's slot is written by the preparation's thread before |made_| passes it, and read
  // by its task after; all of them are read after the last task.
  std::vector<std::shared_ptr<Downloadable>> queue_;
  const size_t firstObject_;
  const std::shared_ptr<const AssetIndex> assetIndex_;
  const std::string objectsBaseUrl_;
  const std::string objectsDir_;
  const std::shared_ptr<GameCallbacks> callbacks_;
  const size_t tasks_;
  // Each written by the thread that ran its task (or that failed to make its entry), read by
  // the waiter after the last one. Most tasks find nothing wrong: a full error per task would
  // be megabytes of nothing.
  std::vector<std::unique_ptr<LaunchError>> errors_;
  // The entries made so far, from the front of the queue.
  std::atomic<size_t> made_;
  std::atomic<size_t> next_{0};
  std::atomic<size_t> remaining_;
  std::mutex mutex_;
  std::condition_variable done_;
  bool finished_ = false;
};

ClientStarter::ClientStarter(int32_t instanceId, std::shared_ptr<GameCallbacks> callbacks,
                             std::string versionId, CefRefPtr<GameFile> gameFile,
                             std::shared_ptr<LoggerConfig> loggerConfig,
                             std::vector<GameLibrary> libraries,
                             std::shared_ptr<AssetIndex> assetIndex, Installs installs,
                             fs::path javaPath, std::vector<std::string> jvmArguments,
                             std::vector<std::string> gameArguments, Substitutions substitutions,
                             std::string mainClass, fs::path workDir, fs::path gameDir)
    : callbacks(std::move(callbacks)),
      instanceId(instanceId),
      libraries(std::move(libraries)),
      versionId(std::move(versionId)),
      installs(std::move(installs)),
      assetIndex(std::move(assetIndex)),
      gameFile(std::move(gameFile)),
      loggerConfig(std::move(loggerConfig)),
      updateInterval(boost::posix_time::milliseconds(200)),
      totalBytes(0),
      doneBytes(0),
      jvmArguments(std::move(jvmArguments)),
      javaPath(std::move(javaPath)),
      mainClass(std::move(mainClass)),
      gameArguments(std::move(gameArguments)),
      versionsDir(workDir / "versions"),
      librariesDir(workDir / "libraries"),
      assetsDir(workDir / "assets"),
      gameDir(std::move(gameDir)),
      substitutions(std::move(substitutions)) {
  LogSink log = LogSinkFor(this->callbacks);

  fs::path jarTarget = versionsDir / this->gameFile->relativePath;
  downloadQueue.push_back(std::make_shared<Downloadable>(
      this->gameFile->GetURL(), jarTarget, this->gameFile->id + ".jar", this->gameFile->size,
      this->gameFile->GetHash(log).share(), true));

  if (this->loggerConfig) {
    downloadQueue.push_back(std::make_shared<Downloadable>(
        this->loggerConfig->url, assetsDir / "log_configs" / this->loggerConfig->file,
        this->loggerConfig->id, this->loggerConfig->size, ReadyDigest(this->loggerConfig->sha1),
        true));
  }

  for (const GameLibrary& library : this->libraries) {
    fs::path target = librariesDir / library.relativePath;
    auto entry = std::make_shared<Downloadable>(library.GetURL(), target,
                                                target.filename().string(), library.size,
                                                library.GetExpectedSha1(log).share(), true);
    downloadQueue.push_back(entry);
    if (library.native) {
      natives.emplace_back(library, entry);
    } else {
      classpath += target.string() + ":";
    }
  }
  classpath += jarTarget.string();
}

ClientStarter::~ClientStarter() = default;

fs::path ClientStarter::getObjectPath(const std::shared_ptr<AssetObject>& object) const {
  return assetsDir / "objects" / object->relativePath;
}

void ClientStarter::getObjectVirtualPaths(const std::string& indexId,
                                          const std::shared_ptr<AssetObject>& object,
                                          std::vector<fs::path>& paths) const {
  fs::path root = assetsDir / "virtual" / indexId;
  for (const fs::path& name : object->names) paths.push_back(root / name);
}

void ClientStarter::Log(LogEntry::Level level, const std::string& message) const {
  callbacks->Log(LogEntry(level, message));
}

void ClientStarter::Fail(const LaunchError& error) const {
  {
    std::lock_guard<std::mutex> lock(failureMutex);
    if (holdingFailures) {
      heldFailures.push_back(error);
      return;
    }
  }
  callbacks->OnFailed(std::vector<LaunchError>{error});
}

// ---------------------------------------------------------------------------------------------
// Preparation

void ClientStarter::Prepare() {
  Log(LogEntry::Info, "Preparing to launch tessarion client for " + versionId);
  if (!EnsureGameDirectory() || !FetchAssetIndex()) {
    Log(LogEntry::Error, "Skipping installation checks, we have errors");
    return;
  }

  // The asset objects' entries follow in index order; they are made while the pool checks.
  Log(LogEntry::Debug, "Have " + std::to_string(downloadQueue.size() + assetIndex->objects.size()) +
                           " total files to check or download");

  if (!CheckQueuedFiles()) {
    Log(LogEntry::Error, "Skipping installation checks, we have errors");
    return;
  }
  if (!CheckInstallation()) return;
  CountBytesAndReportReady();
}

bool ClientStarter::EnsureGameDirectory() {
  boost::system::error_code error;
  if (fs::is_directory(fs::status(gameDir, error))) return true;
  error.clear();
  fs::create_directories(gameDir, error);
  if (!error && !fs::is_directory(fs::status(gameDir, error)) && !error) {
    error = boost::system::error_code(ENOTDIR, boost::system::system_category());
  }
  if (error) {
    Fail(LaunchError(LaunchErrors::CANT_CREATE_DIRECTORY).WithFile(gameDir).WithError(error));
    return false;
  }
  Log(LogEntry::Debug, "Created game directory " + gameDir.string());
  return true;
}

bool ClientStarter::FetchAssetIndex() {
  LogSink log = LogSinkFor(callbacks);
  fs::path target = assetsDir / assetIndex->GetFile();
  auto entry = std::make_shared<Downloadable>(assetIndex->GetURL(), target,
                                              target.filename().string(), assetIndex->size,
                                              ReadyDigest(assetIndex->GetExpectedSHA1()), true);
  if (PreparationResult error = entry->Prepare(log)) {
    Fail(*error);
    return false;
  }
  Log(LogEntry::Debug, "Prepared asset index");

  bool cached = entry->state == DownloadableState::Ready;
  for (;;) {
    if (!cached) {
      if (PreparationResult error = entry->Download(log).get()) {
        Fail(*error);
        return false;
      }
    }
    PreparationResult error = assetIndex->Parse(assetsDir);
    if (!error) return true;
    assetIndex->objects.clear();
    if (error->code == LaunchErrors::CORRUPT_ASSET_INDEX) {
      // A broken copy on disk would fail every later preparation; drop it so that it is
      // fetched again.
      boost::system::error_code ignored;
      fs::remove(target, ignored);
      Log(LogEntry::Warn, "Deleted corrupt asset index " + target.string());
      if (cached) {
        cached = false;
        continue;
      }
    }
    Fail(*error);
    return false;
  }
}

bool ClientStarter::CheckQueuedFiles() {
  const size_t tasks = downloadQueue.size() + assetIndex->objects.size();
  auto run = std::make_shared<PreparationRun>(std::move(downloadQueue), assetIndex,
                                              Settings::assetObjectsBaseUrl(),
                                              (assetsDir / "objects").native(), callbacks);
  // The pool threads hold the run, so none of it depends on this frame; they end by
  // themselves once no task is left.
  int started = 0;
  try {
    for (; started < 2; ++started) std::thread([run] { run->Work(); }).detach();
  } catch (...) {
    // One thread runs every task alone, and the queue comes back whole. Without any thread
    // the objects' entries are never made: the instance fails with the exception anyway.
    if (started > 0) {
      run->MakeObjectEntries();
      run->Wait();
    }
    downloadQueue = run->TakeQueue();
    throw;
  }

  Log(LogEntry::Debug, "Waiting for " + std::to_string(tasks) + " futures");
  run->MakeObjectEntries();
  std::vector<LaunchError> errors;
  for (std::unique_ptr<LaunchError>& error : run->Wait()) {
    if (!error) continue;
    Log(LogEntry::Error, error->ToString());
    errors.push_back(std::move(*error));
  }
  downloadQueue = run->TakeQueue();

  if (!errors.empty()) {
    Log(LogEntry::Error, "Preparations encountered errors");
    callbacks->OnFailed(errors);
  }
  return errors.empty();
}

void ClientStarter::CountBytesAndReportReady() {
  uint64_t total = 0;
  uint64_t present = 0;
  for (const std::shared_ptr<Downloadable>& entry : downloadQueue) {
    uint64_t expected = ExpectedBytes(*entry);
    uint64_t local = SizeOrZero(entry->localSize);
    totalBytes += SaturatingSubtract(expected, local);
    total += expected;
    present += local;
    if (expected < local) {
      LOG(WARNING) << "Download " << entry->displayName
                   << " has more than is available? Locally it's " << local
                   << " bytes, but remotely it's " << expected;
    }
  }
  for (const auto& native : natives) totalBytes += ExpectedBytes(*native.second);

  downloadQueue.erase(std::remove_if(downloadQueue.begin(), downloadQueue.end(),
                                     [](const std::shared_ptr<Downloadable>& entry) {
                                       return entry->state == DownloadableState::Ready;
                                     }),
                      downloadQueue.end());

  uint64_t missing = SaturatingSubtract(total, present);
  if (missing == 0) {
    Log(LogEntry::Info, "Tessarion client " + versionId + " is ready to start.");
  } else {
    Log(LogEntry::Info, "Tessarion client " + versionId + " requires " + std::to_string(missing) +
                            " bytes to download.");
  }
  prepared.store(true, std::memory_order_release);
  callbacks->OnReady(instanceId, present, total);
}

// ---------------------------------------------------------------------------------------------
// Version descriptions

bool ClientStarter::CheckInstallation() {
  Log(LogEntry::Info, "Checking installations.");
  Installs toExamine;
  toExamine.swap(installs);
  for (const auto& [id, text] : toExamine) {
    if (!IsPlainPathElement(id)) continue;
    fs::path path = versionsDir / id / (id + ".json");
    boost::system::error_code error;
    fs::file_status status = fs::status(path, error);
    if (status.type() == fs::status_error) {
      Log(LogEntry::Error, "Couldn't check Local installation of " + id + " (" + path.string() +
                               "): " + error.message());
      Fail(LaunchError(LaunchErrors::CANT_ACCESS_FILE).WithFile(path).WithError(error));
      return false;
    }
    if (status.type() == fs::file_not_found) {
      installs.emplace(id, text);
      continue;
    }
    if (!fs::is_regular_file(status)) {
      Log(LogEntry::Error,
          "Local installation of " + id + " (" + path.string() + ") isn't a valid file.");
      Fail(LaunchError(LaunchErrors::CANT_ACCESS_FILE).WithFile(path));
      return false;
    }
    std::string actual = SHA1::from_file(path.string());
    std::string expected = SHA1::from_string(text);
    if (actual == expected) continue;
    Log(LogEntry::Warn, "Local installation of " + id + " (" + path.string() +
                            ") has wrong hash; expected " + expected + " but got " + actual);
    fs::remove(path, error);
    if (error) {
      Log(LogEntry::Error, "Couldn't delete Local installation of " + id + " (" + path.string() +
                               "): " + error.message());
      Fail(LaunchError(LaunchErrors::CANT_DELETE_CORRUPT_FILE)
               .WithFile(path)
               .WithError(error)
               .WithDetails("File hash should be " + expected + " but was " + actual));
      return false;
    }
    Log(LogEntry::Info, "Deleted Local installation of " + id + " (" + path.string() + ")");
    installs.emplace(id, text);
  }
  return true;
}

bool ClientStarter::InstallVersion() {
  Log(LogEntry::Debug, "Installing versions!");
  for (const auto& [id, text] : installs) {
    if (!IsPlainPathElement(id)) continue;
    fs::path path = versionsDir / id / (id + ".json");
    boost::system::error_code error;
    if (!EnsureFolder(path.parent_path(), error)) {
      Fail(LaunchError(LaunchErrors::CANT_CREATE_DIRECTORY).WithFile(path).WithError(error));
      return false;
    }
    if (boost::optional<LaunchError> failure = WriteFileAtomically(path, text)) {
      Fail(*failure);
      return false;
    }
    Log(LogEntry::Info, "Installed " + id + " to " + path.string());
  }
  return true;
}

// ---------------------------------------------------------------------------------------------
// Virtual assets

std::set<fs::path> collectExistingPaths(const fs::path& assetsDir, const std::string& indexId) {
  std::set<fs::path> present;
  fs::path root = assetsDir / "virtual" / indexId;
  if (!fs::exists(fs::symlink_status(root))) return present;
  for (fs::recursive_directory_iterator it(root), end; it != end; ++it) {
    if (fs::is_regular_file(it->status())) present.insert(it->path());
  }
  return present;
}

bool ClientStarter::ReconstructAssets() {
  if (!assetIndex->isVirtual) return true;
  Log(LogEntry::Debug, "Reconstructing virtual assets!");
  try {
    std::set<fs::path> present = collectExistingPaths(assetsDir, assetIndex->GetName());
    fs::path root = assetsDir / "virtual" / assetIndex->GetName();
    std::vector<fs::path> targets;
    for (const std::shared_ptr<AssetObject>& object : assetIndex->objects) {
      fs::path source = getObjectPath(object);
      for (const fs::path& name : object->names) {
        if (!StaysInsideFolder(name)) continue;
        fs::path target = root / name;
        Log(LogEntry::Debug, "Asset " + source.string() + " to " + target.string());
        fs::create_directories(target.parent_path());
        // The link itself, not what it names: a dangling link is in the way of the copy too.
        if (fs::exists(fs::symlink_status(target))) fs::remove(target);
        fs::copy_file(source, target);
        present.erase(target);
      }
    }
    for (const fs::path& stale : present) {
      fs::remove(stale);
      Log(LogEntry::Debug, "Asset " + stale.string() + " removed.");
    }
  } catch (const fs::filesystem_error& error) {
    Log(LogEntry::Error,
        std::string("Filesystem Error while reconstructing assets: ") + error.what());
    // The launch stops here, so the page must hear why.
    Fail(LaunchError(LaunchErrors::CANT_COPY_FILE)
             .WithFile(error.path1())
             .WithError(error.code())
             .WithDetails(error.what()));
    return false;
  }
  return true;
}

// ---------------------------------------------------------------------------------------------
// Launch

class ClientStarter::CurrentName {
 public:
  explicit CurrentName(std::string name) : name_(std::move(name)) {}

  void Set(std::string name) {
    std::lock_guard<std::mutex> lock(mutex_);
    name_ = std::move(name);
  }
  std::string Get() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return name_;
  }

 private:
  mutable std::mutex mutex_;
  std::string name_;
};

boost::future<GameStarter::LaunchResult> ClientStarter::Start() {
  // Before "ready" the preparation may still be writing what the launch reads, and after a
  // failed one the files were never checked.
  if (!prepared.load(std::memory_order_acquire)) {
    Log(LogEntry::Warn, "Instance isn't prepared, ignoring start");
    return boost::make_ready_future(LaunchResult());
  }
  if (launching.exchange(true)) {
    Log(LogEntry::Warn, "Launch already running, ignoring start");
    return boost::make_ready_future(LaunchResult());
  }
  Log(LogEntry::Info, "Starting!");
  // The launch may outlive the table that holds this starter.
  std::shared_ptr<ClientStarter> self = shared_from_this();
  boost::packaged_task<LaunchResult()> task([self] { return self->RunLaunch(); });
  boost::future<LaunchResult> future = task.get_future();
  future.set_async();
  try {
    std::thread(std::move(task)).detach();
  } catch (...) {
    // Without its thread the launch never ends by itself; the instance must stay startable.
    launching = false;
    Fail(LaunchError(LaunchErrors::INTERNAL_ERROR).WithDetails(CurrentExceptionText()));
    return boost::make_ready_future(LaunchResult());
  }
  return future;
}

void ClientStarter::OnBrowserClosed(CefRefPtr<CefBrowser> browser) {
  callbacks->RemoveBrowser(browser);
}

void ClientStarter::SetLogListener(CefRefPtr<CefBrowser> browser) {
  callbacks->SetLogListener(browser);
}

GameStarter::LaunchResult ClientStarter::RunLaunch() {
  {
    std::lock_guard<std::mutex> lock(failureMutex);
    holdingFailures = true;
  }
  LaunchResult result;
  try {
    // A relaunch downloads the queue again from the start; counting from zero keeps the
    // progress of the new run true.
    doneBytes = 0;
    if (DownloadFiles() && ExtractLibraries()) {
      ConfigureLogging();
      if (InstallVersion() && ReconstructAssets()) result = StartGame();
    }
  } catch (...) {
    std::string text = CurrentExceptionText();
    Log(LogEntry::Error, text);
    Fail(LaunchError(LaunchErrors::INTERNAL_ERROR).WithDetails(text));
    result = LaunchResult();
  }
  const bool started = result.first && result.second;
  if (!started) {
    result = LaunchResult();
    RemoveNativesDir();
  }
  // A started game goes on in the instance's callbacks and keeps the flag set.
  EndLaunch(!started);
  return result;
}

void ClientStarter::EndLaunch(bool startable) {
  std::vector<LaunchError> failures;
  {
    std::lock_guard<std::mutex> lock(failureMutex);
    holdingFailures = false;
    failures.swap(heldFailures);
  }
  if (startable) launching = false;
  for (const LaunchError& failure : failures) callbacks->OnFailed(std::vector<LaunchError>{failure});
}

void ClientStarter::RemoveNativesDir() {
  if (nativesDir.empty()) return;
  boost::system::error_code error;
  fs::remove_all(nativesDir, error);
  if (error) LOG(ERROR) << "Couldn't remove " << nativesDir.string() << ": " << error.message();
  nativesDir.clear();
}

void ClientStarter::FailOnce(const FailedFlag& failed, const LaunchError& error) const {
  if (!failed->exchange(true)) Fail(error);
}

void ClientStarter::RunStageLoop(const std::shared_ptr<boost::asio::io_service>& service,
                                 const Timer& timer, const FailedFlag& failed,
                                 boost::future<void>& workerDone) const {
  try {
    service->run();
  } catch (...) {
    FailOnce(failed,
             LaunchError(LaunchErrors::INTERNAL_ERROR).WithDetails(CurrentExceptionText()));
  }
  // The worker may still be busy after a failure of the loop; it sees the flag and ends after
  // its current item, and nothing it uses may go away before then.
  workerDone.wait();
  boost::system::error_code ignored;
  timer->cancel(ignored);
  service->stop();
  // Pending handlers hold the timer; run them out (they see the cancellation) so that the
  // timer never outlives its loop.
  service->restart();
  try {
    service->poll();
  } catch (...) {
  }
}

bool ClientStarter::DownloadFiles() {
  if (downloadQueue.empty()) {
    Log(LogEntry::Debug, "Nothing to download!");
    return true;
  }
  Log(LogEntry::Debug, "Downloading " + std::to_string(downloadQueue.size()) + " files");
  auto service = std::make_shared<boost::asio::io_service>();
  auto timer = std::make_shared<boost::asio::deadline_timer>(*service);
  auto failed = std::make_shared<std::atomic<bool>>(false);
  auto current = std::make_shared<CurrentDownload>(downloadQueue.front());
  LogSink log = LogSinkFor(callbacks);

  Log(LogEntry::Debug, "Updating progress");
  UpdateDownloadProgress(boost::system::error_code(), timer, failed, current);
  Log(LogEntry::Debug, "Updated");

  boost::packaged_task<void()> worker(
      [self = shared_from_this(), queue = downloadQueue, log, service, timer, failed, current] {
        self->DownloadWorker(queue, log, service, timer, failed, current);
      });
  boost::future<void> workerDone = worker.get_future();
  std::thread(std::move(worker)).detach();

  Log(LogEntry::Debug, "Running IO service");
  RunStageLoop(service, timer, failed, workerDone);
  Log(LogEntry::Debug, *failed ? "Downloads failed" : "Downloads successful");
  return !*failed;
}

void ClientStarter::DownloadWorker(std::vector<std::shared_ptr<Downloadable>> queue, LogSink log,
                                   std::shared_ptr<boost::asio::io_service> service, Timer timer,
                                   FailedFlag failed, std::shared_ptr<CurrentDownload> current) {
  log(LogEntry(LogEntry::Debug, "Performing downloads"));
  try {
    for (const std::shared_ptr<Downloadable>& item : queue) {
      if (*failed) break;
      current->Set(item);
      if (boost::optional<LaunchError> error = item->Download(log).get()) {
        FailOnce(failed, *error);
        break;
      }
      doneBytes += SizeOrZero(item->localSize);
    }
  } catch (...) {
    FailOnce(failed,
             LaunchError(LaunchErrors::INTERNAL_ERROR).WithDetails(CurrentExceptionText()));
  }
  log(LogEntry(LogEntry::Debug, "All download jobs finished, canceling update timer"));
  // The timer belongs to the loop's thread; cancelling there keeps it away from a re-arm.
  service->post([timer] {
    boost::system::error_code ignored;
    timer->cancel(ignored);
  });
  log(LogEntry(LogEntry::Debug, "And io service"));
  service->post([service] { service->stop(); });
  log(LogEntry(LogEntry::Debug, "Done!"));
}

void ClientStarter::UpdateDownloadProgress(const boost::system::error_code& error, Timer timer,
                                           FailedFlag failed,
                                           std::shared_ptr<CurrentDownload> current) const {
  if (error == boost::asio::error::operation_aborted) return;
  if (error) {
    FailOnce(failed, LaunchError(LaunchErrors::INTERNAL_ERROR)
                         .WithError(error)
                         .WithDetails("Performing download progress callback"));
    static_cast<boost::asio::io_context&>(timer->get_executor().context()).stop();
    return;
  }
  std::shared_ptr<Downloadable> item = current->Get();
  uint64_t currentBytes = doneBytes + SizeOrZero(item->localSize);
  callbacks->OnProgress(
      ProgressDictionary(versionId, "downloading", currentBytes, totalBytes, item->displayName));
  timer->expires_from_now(updateInterval);
  timer->async_wait([this, timer, failed, current](const boost::system::error_code& next) {
    UpdateDownloadProgress(next, timer, failed, current);
  });
}

bool ClientStarter::ExtractLibraries() {
  if (natives.empty()) {
    Log(LogEntry::Debug, "Nothing to extract!");
    return true;
  }
  Log(LogEntry::Debug, "Extracting " + std::to_string(natives.size()) + " files!");
  auto service = std::make_shared<boost::asio::io_service>();
  auto timer = std::make_shared<boost::asio::deadline_timer>(*service);
  auto failed = std::make_shared<std::atomic<bool>>(false);
  auto currentName =
      std::make_shared<CurrentName>(natives.front().first.relativePath.filename().string());

  UpdateExtractProgress(boost::system::error_code(), timer, failed, currentName);

  boost::packaged_task<void()> worker([self = shared_from_this(), service, timer, failed,
                                        currentName] {
    self->ExtractWorker(service, timer, failed, currentName);
  });
  boost::future<void> workerDone = worker.get_future();
  std::thread(std::move(worker)).detach();

  RunStageLoop(service, timer, failed, workerDone);
  return !*failed;
}

void ClientStarter::ExtractWorker(std::shared_ptr<boost::asio::io_service> service, Timer timer,
                                  FailedFlag failed, std::shared_ptr<CurrentName> currentName) {
  try {
    auto folder = std::make_shared<fs::path>();
    if (boost::optional<LaunchError> error = CreateTempDir(folder)) {
      FailOnce(failed, *error);
    } else {
      nativesDir = *folder;
      callbacks->RemoveOnFinish(*folder);
      for (const auto& [library, jar] : natives) {
        if (*failed) break;
        currentName->Set(library.relativePath.filename().string());
        if (boost::optional<LaunchError> error = ExtractLibrary(library, *folder)) {
          FailOnce(failed, *error);
          break;
        }
        doneBytes += ExpectedBytes(*jar);
      }
    }
  } catch (...) {
    FailOnce(failed,
             LaunchError(LaunchErrors::INTERNAL_ERROR).WithDetails(CurrentExceptionText()));
  }
  service->post([timer] {
    boost::system::error_code ignored;
    timer->cancel(ignored);
  });
  service->post([service] { service->stop(); });
}

void ClientStarter::UpdateExtractProgress(const boost::system::error_code& error, Timer timer,
                                          FailedFlag failed,
                                          std::shared_ptr<CurrentName> currentName) const {
  if (error == boost::asio::error::operation_aborted) return;
  if (error) {
    FailOnce(failed, LaunchError(LaunchErrors::INTERNAL_ERROR)
                         .WithError(error)
                         .WithDetails("Performing extract progress callback"));
    static_cast<boost::asio::io_context&>(timer->get_executor().context()).stop();
    return;
  }
  callbacks->OnProgress(
      ProgressDictionary(versionId, "extracting", doneBytes, totalBytes, currentName->Get()));
  timer->expires_from_now(updateInterval);
  timer->async_wait([this, timer, failed, currentName](const boost::system::error_code& next) {
    UpdateExtractProgress(next, timer, failed, currentName);
  });
}

boost::optional<LaunchError> ClientStarter::CreateTempDir(std::shared_ptr<fs::path> folder) const {
  fs::path temp = "/tmp";
  for (const char* name : {"TMPDIR", "TMP", "TEMP", "TEMPDIR"}) {
    if (const char* value = std::getenv(name)) {
      temp = value;
      break;
    }
  }
  boost::system::error_code error;
  if (!fs::is_directory(fs::status(temp, error))) {
    return LaunchError(LaunchErrors::CANT_CREATE_TEMP_DIR)
        .WithFile(temp)
        .WithError(boost::system::error_code(ENOTDIR, boost::system::system_category()));
  }
  fs::path candidate;
  for (int attempt = 0; attempt < kTempDirAttempts; ++attempt) {
    fs::path name = fs::unique_path(kTempDirPattern, error);
    if (error) return LaunchError(LaunchErrors::CANT_CREATE_TEMP_DIR).WithFile(temp).WithError(error);
    candidate = temp / name;
    // Private to the user and never a folder that was already there: the game loads code
    // from it.
    if (::mkdir(candidate.c_str(), 0700) == 0) {
      *folder = candidate;
      return boost::none;
    }
    error = GetLastErrorCode();
    if (error.value() != EEXIST) break;
  }
  return LaunchError(LaunchErrors::CANT_CREATE_TEMP_DIR).WithFile(candidate).WithError(error);
}

namespace {

// Streams the open entry of |zip| into |target|. The reader's CRC check comes with the close,
// after the bytes are on disk, so a failed check removes the file again.
boost::optional<LaunchError> WriteEntry(CefRefPtr<CefZipReader> zip, const fs::path& jar,
                                        const std::string& name, int64 size,
                                        const fs::path& target) {
  boost::system::error_code error;
  if (!EnsureFolder(target.parent_path(), error)) {
    zip->CloseFile();
    return LaunchError(LaunchErrors::CANT_CREATE_DIRECTORY)
        .WithFile(target.parent_path())
        .WithError(error);
  }
  CefRefPtr<CefStreamWriter> writer = CefStreamWriter::CreateForFile(target.string());
  if (!writer) {
    error = GetLastErrorCode();
    zip->CloseFile();
    return LaunchError(LaunchErrors::CANT_EXTRACT_NATIVES).WithFile(target).WithError(error);
  }
  std::vector<char> buffer(kExtractChunk);
  int64 remaining = size;
  bool writeFailed = false;
  while (remaining > 0) {
    int wanted = static_cast<int>(std::min<int64>(remaining, kExtractChunk));
    int read = zip->ReadFile(buffer.data(), wanted);
    if (read <= 0) break;
    if (writer->Write(buffer.data(), 1, read) != static_cast<size_t>(read)) {
      error = GetLastErrorCode();
      writeFailed = true;
      break;
    }
    remaining -= read;
  }
  if (!writeFailed && writer->Flush() != 0) {
    error = GetLastErrorCode();
    writeFailed = true;
  }
  writer = nullptr;
  bool closed = zip->CloseFile();

  boost::optional<LaunchError> failure;
  if (writeFailed) {
    failure = LaunchError(LaunchErrors::CANT_EXTRACT_NATIVES)
                  .WithFile(target)
                  .WithError(error)
                  .WithDetails("Couldn't write the whole file");
  } else if (remaining > 0) {
    failure = LaunchError(LaunchErrors::INVALID_LIBRARY_ZIP)
                  .WithFile(jar)
                  .WithDetails("Entry " + name + " is shorter than its recorded size");
  } else if (!closed) {
    failure = LaunchError(LaunchErrors::INVALID_LIBRARY_ZIP)
                  .WithFile(jar)
                  .WithDetails("Couldn't close file");
  }
  if (failure) {
    boost::system::error_code ignored;
    fs::remove(target, ignored);
  }
  return failure;
}

}  // namespace

boost::optional<LaunchError> ClientStarter::ExtractLibrary(const GameLibrary& library,
                                                           const fs::path& folder) const {
  fs::path jar = librariesDir / library.relativePath;
  CefRefPtr<CefStreamReader> stream = CefStreamReader::CreateForFile(jar.string());
  if (!stream) {
    return LaunchError(LaunchErrors::CANT_EXTRACT_NATIVES).WithFile(jar).WithError(GetLastErrorCode());
  }
  CefRefPtr<CefZipReader> zip = CefZipReader::Create(stream);
  if (!zip) return LaunchError(LaunchErrors::INVALID_LIBRARY_ZIP).WithFile(jar);
  if (!zip->MoveToFirstFile()) {
    return LaunchError(LaunchErrors::INVALID_LIBRARY_ZIP)
        .WithFile(jar)
        .WithDetails("Couldn't move to first file");
  }
  do {
    std::string name = zip->GetFileName().ToString();
    int64 size = zip->GetFileSize();
    bool wanted = library.ShouldExtractFile(name) && size != 0 && !name.empty() &&
                  name.back() != '/' && StaysInsideFolder(name);
    if (!wanted) continue;
    if (!zip->OpenFile(CefString())) {
      return LaunchError(LaunchErrors::INVALID_LIBRARY_ZIP)
          .WithFile(jar)
          .WithDetails("Files are password protected");
    }
    if (boost::optional<LaunchError> error = WriteEntry(zip, jar, name, size, folder / name)) {
      return error;
    }
  } while (zip->MoveToNextFile());
  return boost::none;
}

// ---------------------------------------------------------------------------------------------
// Command line

bool ClientStarter::ConfigureLogging() {
  if (!loggerConfig) {
    Log(LogEntry::Warn,
        "Version does not support log configuration, will assume one plaintext entry per line");
    return true;
  }
  bool custom = static_cast<bool>(loggerConfig->userOverride);
  Log(LogEntry::Info, std::string("Using ") + (custom ? "custom" : "default") +
                          " game log configuration " +
                          (custom ? loggerConfig->userOverride->string() : loggerConfig->id) +
                          " (outputs " + (loggerConfig->isXml ? "XML" : "plaintext") + ")");
  if (loggerConfig->isXml) callbacks->SetXMLLogging();
  return true;
}

GameStarter::LaunchResult ClientStarter::StartGame() {
  fs::path jar = versionsDir / gameFile->relativePath;
  boost::system::error_code error;
  if (!fs::is_regular_file(fs::status(jar, error))) {
    Fail(LaunchError(LaunchErrors::GAME_MISSING).WithFile(jar).WithError(error));
    return LaunchResult();
  }
  error.clear();
  fs::path java = fs::weakly_canonical(javaPath, error);
  if (error) {
    Fail(LaunchError(LaunchErrors::JAVA_MISSING).WithFile(javaPath).WithError(error));
    return LaunchResult();
  }
  if (!fs::is_regular_file(fs::status(java, error))) {
    Fail(LaunchError(LaunchErrors::JAVA_MISSING).WithFile(java).WithError(error));
    return LaunchResult();
  }

  std::vector<std::string> arguments;
  for (const std::string& argument : jvmArguments) arguments.push_back(SubstituteArgument(argument));
  if (loggerConfig) arguments.push_back(loggerConfig->GetArgument(assetsDir / "log_configs"));
  arguments.push_back(mainClass);
  for (const std::string& argument : gameArguments) arguments.push_back(SubstituteArgument(argument));

  return LaunchResult(callbacks, Process::Create(gameDir, java, arguments));
}

std::string ClientStarter::SubstituteArgument(const std::string& argument) const {
  if (argument.find("${") == std::string::npos) return argument;
  std::string result;
  size_t position = 0;
  for (;;) {
    size_t open = argument.find("${", position);
    if (open == std::string::npos) break;
    result.append(argument, position, open - position);
    position = open;
    size_t close = argument.find('}', open + 2);
    if (close == std::string::npos) break;
    std::string key = argument.substr(open + 2, close - open - 2);
    if (!key.empty()) {
      bool fromPage = false;
      std::string value = ResolvePlaceholder(key, fromPage);
      // The page's values carry login tokens and never reach the log.
      if (fromPage) {
        LOG(INFO) << "${" << key << "} == (value from the page, hidden)";
      } else {
        LOG(INFO) << "${" << key << "} == \"" << value << "\"";
      }
      result += value;
    }
    position = close + 1;
  }
  result.append(argument, position, std::string::npos);
  return result;
}

std::string ClientStarter::GetArgumentReplacement(const std::string& key) const {
  bool fromPage = false;
  return ResolvePlaceholder(key, fromPage);
}

std::string ClientStarter::ResolvePlaceholder(const std::string& key, bool& fromPage) const {
  fromPage = false;
  const std::string assetPrefix = "asset=";
  if (key.compare(0, assetPrefix.size(), assetPrefix) == 0) {
    if (std::shared_ptr<AssetObject> object = assetIndex->GetObject(key.substr(assetPrefix.size()))) {
      return getObjectPath(object).string();
    }
  }
  if (key == "launcher_name") return kLauncherName;
  if (key == "launcher_version") return kLauncherVersion;
  if (key == "natives_directory") return nativesDir.string();
  if (key == "classpath") return classpath;
  if (key == "classpath_separator") return ":";
  if (key == "primary_jar") return (versionsDir / gameFile->relativePath).string();
  if (key == "library_directory") return librariesDir.string();
  auto found = substitutions.find(key);
  if (found != substitutions.end()) {
    fromPage = true;
    return found->second;
  }
  return std::string();
}
