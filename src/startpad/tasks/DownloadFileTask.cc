/*
 * Fetches a URL into a file, verifies it and queues what follows. The run method repeats tryOnce
 * while the outcome is a failure; tryOnce sends the request and leaves the verdict on a finished
 * transfer to checkDigest. The abort flag is shared with the window's close handler and outranks
 * the other results. A digest mismatch also logs the file's size and first bytes.
 */
#include "startpad/tasks/DownloadFileTask.h"

#include <cstdint>
#include <fstream>
#include <ios>
#include <ostream>

#include "startpad/files/LogFile.h"
#include "startpad/http/HTTPRequest.h"
#include "startpad/tasks/DownloadProgress.h"
#include "startpad/tasks/TaskRunner.h"
#include "startpad/tasks/Window.h"

namespace {

constexpr size_t kPeekedBytes = 10;

}  // namespace

DownloadFileTask::DownloadFileTask(std::string url, std::string path, std::string label,
                                   int tries, std::string sha1, std::shared_ptr<Task> success,
                                   std::shared_ptr<Task> failure, LogFile& log,
                                   TaskFactory& factory)
    : Task(log, factory),
      url(std::move(url)),
      target(path),
      sha1(std::move(sha1)),
      label(std::move(label)),
      tries(tries),
      success(std::move(success)),
      failure(std::move(failure)),
      abortRequested(std::make_shared<std::atomic<bool>>(false)) {}

bool DownloadFileTask::run(TaskRunner& runner, Platform*, Window& window, Settings&,
                           std::shared_ptr<Task>) {
  window.show();
  // Clears an abort left from an earlier run of the same task object.
  abortRequested->store(false);
  Outcome outcome = Outcome::kFailed;
  // Success and abort both end the loop. With 3 tries, a failure followed by a good download makes
  // two attempts.
  for (int attempt = 0; attempt < tries; attempt++) {
    outcome = tryOnce(window);
    if (outcome != Outcome::kFailed)
      break;
  }
  if (outcome == Outcome::kDone) {
    if (success)
      runner.addTaskNext(success, shared_from_this());
    return true;
  }
  // Removes the partial or mismatched file before the failure task is queued; this applies after
  // an abort too.
  target.remove();
  if (failure)
    runner.addTaskNext(failure, shared_from_this());
  return outcome == Outcome::kFailed;
}

DownloadFileTask::Outcome DownloadFileTask::tryOnce(Window& window) {
  window.setText(label);
  window.setSubText("");
  window.setIndeterminate(false);
  auto progress = std::make_shared<DownloadProgress>(window, DownloadProgress::Clock::now());
  auto request = std::make_shared<HTTPRequest>(url);
  // Truncation discards what an earlier attempt wrote, so the digest covers this attempt only.
  target.openFile(std::ios::out | std::ios::binary | std::ios::trunc);
  request->setOutputStream(target.stream);
  request->progressCallback = [progress](uint64_t received, uint64_t total) {
    progress->report(received, total, DownloadProgress::Clock::now());
  };
  // The handler holds its own shared copies of the request and the flag. The flag stops further
  // attempts, and the abort call ends the one in progress.
  window.setOnClose([request, abort = abortRequested] {
    abort->store(true);
    request->abort();
  });
  // Catches a close that came before sending, when there was no transfer to stop.
  if (!abortRequested->load())
    request->send();
  window.setOnClose(nullptr);
  // Must precede checkDigest, which reads the file back: bytes still buffered would be missing
  // from the digest.
  target.close();

  if (abortRequested->load() || request->state == ABORTED) {
    message = "Aborted";
    return Outcome::kAborted;
  }
  // A finished transfer with status 404 is a failure, while 200 goes on to the digest check.
  if (request->state == FINISHED && request->status <= 399)
    return checkDigest();
  message = "Failed to download";
  return Outcome::kFailed;
}

DownloadFileTask::Outcome DownloadFileTask::checkDigest() {
  const std::string digest = target.getSHA1();
  if (digest == sha1)
    return Outcome::kDone;
  log << "Hash of download was " << digest << std::endl;
  log << "Hash expected was " << sha1 << std::endl;
  log << "We tried to download file to " << target.path << std::endl;
  showFailedFileSize();
  showDataOfFailedFile();
  return Outcome::kFailed;
}

void DownloadFileTask::showFailedFileSize() {
  log << "Failed to download, hash mismatch" << std::endl;
  std::ifstream file(target.path, std::ios::binary | std::ios::ate);
  // Opening at the end makes the position equal the size: 2560 bytes are logged as 2 kB. A file
  // that cannot be opened gives -1, which divides to 0.
  const long long size = file.is_open() ? static_cast<long long>(file.tellg()) : -1;
  log << "Size of downloaded file: " << size / 1024 << " kB" << std::endl;
}

void DownloadFileTask::showDataOfFailedFile() {
  std::ifstream file(target.path, std::ios::binary);
  if (!file.is_open())
    return;
  char start[kPeekedBytes] = {0};
  file.read(start, sizeof(start));
  // A byte of 128 or more suggests binary data, which is not logged. An HTML page starting
  // "<!DOCTYPE " passes all ten bytes and shows up in the log.
  for (char c : start) {
    if (static_cast<unsigned char>(c) >= 128)
      return;
  }
  log << "Data of downloaded file starts width: \"" << std::string(start, sizeof(start))
      << "\" - Possibly bad proxy :(" << std::endl;
}
