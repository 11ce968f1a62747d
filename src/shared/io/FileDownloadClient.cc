/*
 * Collects a response body on the IO thread in a temporary file and moves it to the target once it
 * is written and accepted. A small body stays in `block` until the request ends; the first full
 * block starts a writer that takes the file over, and this thread writes by itself when none
 * starts. Both ways meet in OnWritten, which judges the disk first and the request second.
 * `completed` stops further input, `reported` lets a single outcome through to the complete or
 * error callback, and `tempPath` names the temporary file still to be cleaned up.
 */
#include "shared/io/FileDownloadClient.h"

#include <algorithm>
#include <cerrno>
#include <mutex>
#include <set>
#include <utility>

#include <boost/filesystem/operations.hpp>

#include "include/base/cef_logging.h"
#include "include/wrapper/cef_helpers.h"
#include "shared/game/LaunchErrors.h"
#include "shared/io/TemporaryDownload.h"

namespace fs = boost::filesystem;

namespace {

// Gives an errno constant the category of the errors that system calls report.
boost::system::error_code SystemError(int value) {
  return boost::system::error_code(value, boost::system::system_category());
}

// Null for a code outside the table, which ErrorCodeToString then shows as a bare number.
const char* ErrorCodeName(int code) {
  switch (code) {
    case ERR_NONE: return "ERR_NONE";
    case ERR_FAILED: return "ERR_FAILED";
    case ERR_ABORTED: return "ERR_ABORTED";
    case ERR_INVALID_ARGUMENT: return "ERR_INVALID_ARGUMENT";
    case ERR_INVALID_HANDLE: return "ERR_INVALID_HANDLE";
    case ERR_FILE_NOT_FOUND: return "ERR_FILE_NOT_FOUND";
    case ERR_TIMED_OUT: return "ERR_TIMED_OUT";
    case ERR_FILE_TOO_BIG: return "ERR_FILE_TOO_BIG";
    case ERR_UNEXPECTED: return "ERR_UNEXPECTED";
    case ERR_ACCESS_DENIED: return "ERR_ACCESS_DENIED";
    case ERR_NOT_IMPLEMENTED: return "ERR_NOT_IMPLEMENTED";
    case ERR_CONNECTION_CLOSED: return "ERR_CONNECTION_CLOSED";
    case ERR_CONNECTION_RESET: return "ERR_CONNECTION_RESET";
    case ERR_CONNECTION_REFUSED: return "ERR_CONNECTION_REFUSED";
    case ERR_CONNECTION_ABORTED: return "ERR_CONNECTION_ABORTED";
    case ERR_CONNECTION_FAILED: return "ERR_CONNECTION_FAILED";
    case ERR_NAME_NOT_RESOLVED: return "ERR_NAME_NOT_RESOLVED";
    case ERR_INTERNET_DISCONNECTED: return "ERR_INTERNET_DISCONNECTED";
    case ERR_SSL_PROTOCOL_ERROR: return "ERR_SSL_PROTOCOL_ERROR";
    case ERR_ADDRESS_INVALID: return "ERR_ADDRESS_INVALID";
    case ERR_ADDRESS_UNREACHABLE: return "ERR_ADDRESS_UNREACHABLE";
    case ERR_SSL_CLIENT_AUTH_CERT_NEEDED: return "ERR_SSL_CLIENT_AUTH_CERT_NEEDED";
    case ERR_TUNNEL_CONNECTION_FAILED: return "ERR_TUNNEL_CONNECTION_FAILED";
    case ERR_NO_SSL_VERSIONS_ENABLED: return "ERR_NO_SSL_VERSIONS_ENABLED";
    case ERR_SSL_VERSION_OR_CIPHER_MISMATCH: return "ERR_SSL_VERSION_OR_CIPHER_MISMATCH";
    case ERR_SSL_RENEGOTIATION_REQUESTED: return "ERR_SSL_RENEGOTIATION_REQUESTED";
    case ERR_CERT_COMMON_NAME_INVALID: return "ERR_CERT_COMMON_NAME_INVALID";
    case ERR_CERT_DATE_INVALID: return "ERR_CERT_DATE_INVALID";
    case ERR_CERT_AUTHORITY_INVALID: return "ERR_CERT_AUTHORITY_INVALID";
    case ERR_CERT_CONTAINS_ERRORS: return "ERR_CERT_CONTAINS_ERRORS";
    case ERR_CERT_NO_REVOCATION_MECHANISM: return "ERR_CERT_NO_REVOCATION_MECHANISM";
    case ERR_CERT_UNABLE_TO_CHECK_REVOCATION: return "ERR_CERT_UNABLE_TO_CHECK_REVOCATION";
    case ERR_CERT_REVOKED: return "ERR_CERT_REVOKED";
    case ERR_CERT_INVALID: return "ERR_CERT_INVALID";
    case ERR_CERT_END: return "ERR_CERT_END";
    case ERR_INVALID_URL: return "ERR_INVALID_URL";
    case ERR_DISALLOWED_URL_SCHEME: return "ERR_DISALLOWED_URL_SCHEME";
    case ERR_UNKNOWN_URL_SCHEME: return "ERR_UNKNOWN_URL_SCHEME";
    case ERR_TOO_MANY_REDIRECTS: return "ERR_TOO_MANY_REDIRECTS";
    case ERR_UNSAFE_REDIRECT: return "ERR_UNSAFE_REDIRECT";
    case ERR_UNSAFE_PORT: return "ERR_UNSAFE_PORT";
    case ERR_INVALID_RESPONSE: return "ERR_INVALID_RESPONSE";
    case ERR_INVALID_CHUNKED_ENCODING: return "ERR_INVALID_CHUNKED_ENCODING";
    case ERR_METHOD_NOT_SUPPORTED: return "ERR_METHOD_NOT_SUPPORTED";
    case ERR_UNEXPECTED_PROXY_AUTH: return "ERR_UNEXPECTED_PROXY_AUTH";
    case ERR_EMPTY_RESPONSE: return "ERR_EMPTY_RESPONSE";
    case ERR_RESPONSE_HEADERS_TOO_BIG: return "ERR_RESPONSE_HEADERS_TOO_BIG";
    case ERR_CACHE_MISS: return "ERR_CACHE_MISS";
    case ERR_INSECURE_RESPONSE: return "ERR_INSECURE_RESPONSE";
    default: return nullptr;
  }
}

// Leftovers of killed launchers are cleared once per process from each temporary folder it
// downloads into.
void RemoveLeftoversOnce(const fs::path& directory) {
  static std::mutex mutex;
  static std::set<fs::path> cleared;
  {
    std::lock_guard<std::mutex> lock(mutex);
    // The insert decides under the lock which caller clears the folder. The removal itself runs
    // outside the lock, so other callers go on without waiting for it.
    if (!cleared.insert(directory).second) return;
  }
  TemporaryDownload::RemoveLeftovers(directory, "");
}

}  // namespace

// The expected size stands in for the total until the first progress report, so Keep can already
// size its buffer by it.
FileDownloadClient::FileDownloadClient(CompleteCallback completeCallback,
                                       ProgressCallback progressCallback,
                                       ErrorCallback errorCallback,
                                       DataCallback dataCallback,
                                       ValidateCallback validateCallback,
                                       CefString displayName,
                                       fs::path target,
                                       uint64_t expectedSize)
    : completeCallback(std::move(completeCallback)),
      progressCallback(std::move(progressCallback)),
      errorCallback(std::move(errorCallback)),
      dataCallback(std::move(dataCallback)),
      validateCallback(std::move(validateCallback)),
      displayName(std::move(displayName)),
      target(std::move(target)),
      total(static_cast<int64_t>(expectedSize)) {}

void FileDownloadClient::OnDownloadProgress(CefRefPtr<CefURLRequest>,
                                            int64_t current,
                                            int64_t total) {
  CEF_REQUIRE_IO_THREAD();
  // The callback runs before the fields change: during it they still hold the previous report.
  // With reports of 300 and then 500 bytes, `received` is 300 in the second call.
  progressCallback(this, current, total);
  received = current;
  this->total = total;
}

FileDownloadClient::~FileDownloadClient() {
  // Dropped unfinished (its thread stopped): the writing ends too.
  if (writer)
    writer->Abandon();
}

void FileDownloadClient::OnDownloadData(CefRefPtr<CefURLRequest> request,
                                        const void* data,
                                        size_t length) {
  CEF_REQUIRE_IO_THREAD();
  // Data that still arrives after a failure or the end of the request is dropped.
  if (completed)
    return;
  // `tempPath` and not `file` tells whether the file was opened, because `file` is null again once
  // a writer has taken it over. A failed opening has already been reported.
  if (tempPath.empty() && !OpenTemporaryFile(request))
    return;
  Keep(request, static_cast<const char*>(data), length);
}

// Returns false after reporting the error itself, so callers just stop.
bool FileDownloadClient::OpenTemporaryFile(CefRefPtr<CefURLRequest> request) {
  boost::system::error_code error;
  fs::path directory = fs::temp_directory_path(error);
  if (error) {
    ReportError(request, LaunchError(LaunchErrors::FAILED_TO_START_DOWNLOAD)
                             .WithError(error)
                             .WithDetails("Couldn't get a temporary directory"));
    return false;
  }
  RemoveLeftoversOnce(directory);
  // A local path, so that `tempPath` stays empty when the creation fails; ReportError then names
  // the target instead and has nothing to delete.
  fs::path path;
  file = TemporaryDownload::Create(directory, "", path, error);
  if (!file) {
    ReportError(request, LaunchError(LaunchErrors::FAILED_TO_START_DOWNLOAD)
                             .WithError(error)
                             .WithDetails("Couldn't open temporary file for download"));
    return false;
  }
  tempPath = path;
  return true;
}

bool FileDownloadClient::Keep(CefRefPtr<CefURLRequest> request, const char* data, size_t length) {
  // A body of one block is written once, at the end; a larger one block by block.
  while (length > 0) {
    // Reserves a whole block up front when the body will fill one. For a smaller or unknown total
    // the string grows with the data.
    if (block.empty() && total >= static_cast<int64_t>(SequencedFileWriter::kBlockSize))
      block.reserve(SequencedFileWriter::kBlockSize);
    // Takes no more than the block has room for. With 10 bytes of room and 25 arriving, 10 fill
    // the block, it is written, and the other 15 start the next one.
    const size_t taken = std::min(length, SequencedFileWriter::kBlockSize - block.size());
    // Once a writer runs, the data callback sees the blocks on its thread instead.
    if (dataCallback && !writer)
      dataCallback(data, taken);
    block.append(data, taken);
    data += taken;
    length -= taken;
    if (block.size() == SequencedFileWriter::kBlockSize && !WriteBlock(request))
      return false;
  }
  return true;
}

// Passes a full block to the writer, or writes it here when no writer could be started. On false
// the request has been cancelled and the rest of the data must be dropped.
bool FileDownloadClient::WriteBlock(CefRefPtr<CefURLRequest> request) {
  // Read before StartWriter can set `writer`: Keep showed this block to the data callback while
  // filling it, so it is handed over as already seen.
  const bool seen = !writer;
  if (!writer && file)
    StartWriter(request);
  if (writer) {
    if (HandOver(std::move(block), seen)) {
      // The block was moved from, so it gets a buffer back here. Keep goes on appending to it and
      // counts its size, so it has to be empty.
      block = writer->TakeBuffer();
      return true;
    }
    // The request stops here; the failure is reported once the writer's threads are done,
    // so that no callback runs after the outcome.
    completed = true;
    request->Cancel();
    FinishWriting(request);
    return false;
  }
  // Without a thread to write on, this one writes.
  const bool written = file->Write(block.data(), block.size(), 1) == 1;
  block.clear();
  if (written)
    return true;
  ReportWriteError(request, file->LastError());
  return false;
}

void FileDownloadClient::StartWriter(CefRefPtr<CefURLRequest> request) {
  // What waits for the disk counts as not yet taken from the request: past the request's
  // bound the transfer pauses, and this thread never waits for the disk.
  backlog = cefengine::DownloadBacklog::Of(request);
  // The release callback carries its own copy of the backlog handle and not the client, so a late
  // release does not depend on the client being alive.
  cefengine::DownloadBacklog released = backlog;
  writer = SequencedFileWriter::Start(file, dataCallback,
                                      [released](size_t length) { released.Release(length); });
  // The writer has the file from here on, and a null `file` keeps this class from writing to it or
  // closing it. If no writer started, `file` stays, WriteBlock writes here, and the next full
  // block tries again.
  if (writer)
    file = nullptr;
}

bool FileDownloadClient::HandOver(std::string handed, bool seen) {
  // Taken before the move, after which the string no longer tells its length.
  const size_t length = handed.size();
  // Held before the writer has it: it may be written and released at once.
  backlog.Hold(length);
  if (writer->Write(std::move(handed), seen))
    return true;
  // A refused block is not going to be released by the writer, so the hold is undone here;
  // otherwise the request would stay charged for it.
  backlog.Release(length);
  return false;
}

void FileDownloadClient::ReportWriteError(CefRefPtr<CefURLRequest> request,
                                          boost::system::error_code error) {
  ReportError(request, LaunchError(LaunchErrors::FAILED_TO_DOWNLOAD)
                           .WithError(error)
                           .WithDetails("Couldn't write temporary file for download"));
}

void FileDownloadClient::ReportCloseError(CefRefPtr<CefURLRequest> request,
                                          boost::system::error_code error) {
  ReportError(request, LaunchError(LaunchErrors::FAILED_TO_DOWNLOAD)
                           .WithError(error)
                           .WithDetails("Couldn't finish writing temporary file for download"));
}

// Ends the writing when no writer has the file: stores what is left in the block and closes.
// Without a file, as after an empty body, the outcome carries no error.
SequencedFileWriter::Outcome FileDownloadClient::FinishWritingHere() {
  SequencedFileWriter::Outcome outcome;
  if (!file)
    return outcome;
  // An empty block is skipped because a write of size 0 reports 0 items, which would look like a
  // failure.
  if (!block.empty() && file->Write(block.data(), block.size(), 1) != 1)
    outcome.writeError = file->LastError();
  // Swapping gives the memory back, whereas clear() may keep it.
  std::string().swap(block);
  const boost::system::error_code closed = file->Close();
  // Close repeats an earlier write error, so its result counts as a close error only when the
  // write went well.
  if (!outcome.writeError)
    outcome.closeError = closed;
  file = nullptr;
  return outcome;
}

void FileDownloadClient::OnRequestComplete(CefRefPtr<CefURLRequest> request) {
  CEF_REQUIRE_IO_THREAD();
  // The outcome is already reported, or FinishWriting is about to deliver it.
  if (completed)
    return;
  completed = true;
  // Without a writer the rest is written and judged at once. With one, the last bytes go over as
  // not yet seen, since Keep leaves the data callback to a running writer.
  if (!writer) {
    OnWritten(request, FinishWritingHere());
    return;
  }
  // The outcome waits for the disk; what failed meanwhile shows in what the writer reports.
  HandOver(std::move(block), false);
  FinishWriting(request);
}

void FileDownloadClient::FinishWriting(CefRefPtr<CefURLRequest> request) {
  std::string().swap(block);
  // Keeps the client alive until the writer has finished, even if its other owners let go.
  CefRefPtr<FileDownloadClient> self(this);
  writer->Finish([self, request](SequencedFileWriter::Outcome written) {
    // Cleared before OnWritten, so that an error reported there does not abandon a writer that is
    // already done. It also ends the client's hold on the writer.
    self->writer = nullptr;
    self->OnWritten(request, written);
  });
}

void FileDownloadClient::OnWritten(CefRefPtr<CefURLRequest> request,
                                   SequencedFileWriter::Outcome written) {
  CEF_REQUIRE_IO_THREAD();
  // The disk comes before the request's status: after a refused block WriteBlock has cancelled the
  // request, and the status alone would look like an ordinary cancel.
  if (written.writeError) {
    // Reported; a truncated file never goes into place.
    ReportWriteError(request, written.writeError);
    return;
  }
  if (written.closeError) {
    ReportCloseError(request, written.closeError);
    return;
  }

  // True when the file is in place or the request was cancelled; the error branches leave it
  // false.
  bool done = false;
  if (request->GetRequestStatus() == UR_SUCCESS) {
    CefRefPtr<CefResponse> response = request->GetResponse();
    // UR_SUCCESS speaks of the transfer, so a 404 with its error page arrives here too and the
    // HTTP status must decide. Without a response the status is 0 and fails the range check.
    const int status = response ? response->GetStatus() : 0;
    if (status >= 200 && status <= 299) {
      done = PlaceDownload(request);
    } else {
      std::string statusText = response ? response->GetStatusText().ToString() : "";
      ReportError(request, LaunchError(LaunchErrors::FAILED_TO_DOWNLOAD)
                               .WithDetails("HTTP " + std::to_string(status) + ": " + statusText));
    }
  } else if (request->GetRequestStatus() == UR_FAILED) {
    ReportError(request, LaunchError(LaunchErrors::FAILED_TO_DOWNLOAD)
                             .WithDetails(ErrorCodeToString(request->GetRequestError())));
  } else if (request->GetRequestStatus() == UR_CANCELED) {
    // A cancel from outside ends in the complete callback with nothing moved to the target, so
    // that callback alone does not prove that the file is there.
    done = true;
  } else {
    ReportError(request,
                LaunchError(LaunchErrors::FAILED_TO_DOWNLOAD)
                    .WithDetails("Request status is " +
                                 std::to_string(static_cast<int>(request->GetRequestStatus()))));
  }

  // Deletes the partial file of a cancelled request. After a successful move or a reported error
  // `tempPath` is usually empty already, and this does nothing.
  RemoveTemporaryFile();
  if (done && !reported) {
    reported = true;
    completeCallback(this);
  }
}

bool FileDownloadClient::PlaceDownload(CefRefPtr<CefURLRequest> request) {
  // Validation comes before the move, so a refused download does not replace what is at the
  // target. An empty result means accepted.
  if (validateCallback) {
    if (boost::optional<LaunchError> invalid = validateCallback(this)) {
      ReportError(request, *invalid);
      return false;
    }
  }
  // An empty body still ends as an empty file at the target.
  if (tempPath.empty()) {
    if (!OpenTemporaryFile(request))
      return false;
    // The block is empty at this point, so nothing is written and closing is the only step that
    // can fail.
    if (boost::system::error_code closed = FinishWritingHere().closeError) {
      ReportCloseError(request, closed);
      return false;
    }
  }
  return MoveIntoPlace(request);
}

namespace {

boost::system::error_code MoveFile(const fs::path& from, const fs::path& to) {
  boost::system::error_code error;
  // Within one file system the rename puts the complete file in place in a single step, replacing
  // an existing file there.
  fs::rename(from, to, error);
  // A rename cannot cross file systems. When the temporary folder lies on another one than the
  // target, the content is copied and the source is then removed.
  if (error.value() == EXDEV) {
    error = TemporaryDownload::CopyIntoPlace(from, to);
    if (!error)
      fs::remove(from, error);
  }
  return error;
}

}  // namespace

bool FileDownloadClient::MoveIntoPlace(CefRefPtr<CefURLRequest> request) {
  // The target's folder is there for most files: it is made only when the move found it
  // missing.
  boost::system::error_code error = MoveFile(tempPath, target);
  // ENOTDIR means that some element of the path is not a folder; MakeTargetFolder then reports
  // that more precisely. A bare file name has no parent to create.
  if ((error.value() == ENOENT || error.value() == ENOTDIR) && !target.parent_path().empty()) {
    if (!MakeTargetFolder(request))
      return false;
    // The second and last attempt; its error is the one reported.
    error = MoveFile(tempPath, target);
  }
  if (!error) {
    // The file is no longer at the temporary path, so the later cleanup must not look for it
    // there.
    tempPath.clear();
    return true;
  }
  ReportError(request, LaunchError(LaunchErrors::FAILED_TO_MOVE_DOWNLOAD)
                           .WithError(error)
                           .WithDetails("Attempting to move successful download to " +
                                        target.string()));
  return false;
}

bool FileDownloadClient::MakeTargetFolder(CefRefPtr<CefURLRequest> request) {
  fs::path parent = target.parent_path();
  boost::system::error_code error;
  fs::create_directories(parent, error);
  // Covers a parent that exists but is no folder although no error was given. If is_directory
  // itself fails, the last test keeps its error from being overwritten.
  if (!error && !fs::is_directory(parent, error) && !error)
    error = SystemError(ENOTDIR);
  if (!error)
    return true;
  ReportError(request, LaunchError(LaunchErrors::CANT_CREATE_DIRECTORY)
                           .WithFile(target)
                           .WithError(error));
  return false;
}

// Ends the writing first and removes the file afterwards, whichever of writer and client holds it.
void FileDownloadClient::DiscardTemporaryFile() {
  if (writer)
    writer->Abandon();
  writer = nullptr;
  if (file)
    file->Close();
  file = nullptr;
  std::string().swap(block);
  RemoveTemporaryFile();
}

void FileDownloadClient::RemoveTemporaryFile() {
  if (tempPath.empty())
    return;
  boost::system::error_code error;
  fs::remove(tempPath, error);
  // A leftover does not change the download's outcome, so the failure is just logged. A file that
  // is already gone is no error to boost.
  if (error) {
    LOG(ERROR) << "Couldn't delete temporary file " << tempPath
               << " after error: " << error.message();
  }
  // Cleared after a failure too, so the removal is tried once.
  tempPath.clear();
}

void FileDownloadClient::ReportError(CefRefPtr<CefURLRequest> request, LaunchError error) {
  // Set before the cancel below, so that an OnRequestComplete following from it returns at once.
  completed = true;
  // The first error wins; later ones are consequences of it or of the cleanup.
  if (reported)
    return;
  reported = true;
  // Filled in before the cleanup, which clears `tempPath`: the error names the temporary file if
  // there is one, otherwise the target.
  error.WithURL(request->GetRequest()->GetURL().ToString())
      .WithFile(tempPath.empty() ? target : tempPath)
      .WithDisplayName(displayName.ToString());
  LOG(WARNING) << "Couldn't download " << target << ": " << error.code;
  request->Cancel();
  DiscardTemporaryFile();
  // Called last, when the request is cancelled and the writing has been ended.
  errorCallback(this, error);
}

// ERR_TIMED_OUT, which is -7, gives "Request error -7: ERR_TIMED_OUT"; a code missing from the
// table, say -9999, gives "UNKNOWN/-9999".
std::string FileDownloadClient::ErrorCodeToString(int code) {
  if (const char* name = ErrorCodeName(code))
    return "Request error " + std::to_string(code) + ": " + name;
  return "UNKNOWN/" + std::to_string(code);
}
