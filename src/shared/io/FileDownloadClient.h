#ifndef SHARED_IO_FILEDOWNLOADCLIENT_H_
#define SHARED_IO_FILEDOWNLOADCLIENT_H_

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include <boost/filesystem/path.hpp>
#include <boost/optional.hpp>

#include "include/cef_download_backlog.h"
#include "include/cef_urlrequest.h"
#include "shared/game/LaunchError.h"
#include "shared/io/DownloadRequestClient.h"
#include "shared/io/ExclusiveFileWriteHandler.h"
#include "shared/io/SequencedFileWriter.h"

// Streams one download into a temporary file and, when the server answered
// with a 2xx status and the optional validation passed, moves it to its
// target. Reports exactly one outcome: the completion or the error. The
// temporary file is removed after every outcome. Runs on the thread that
// created the request (the IO thread). The body is written in large blocks;
// once it passes one block, on a thread of its own, so that the data
// callback (the digest) and the disk work at once; while too much waits for
// them, the request pauses, and this thread goes on with other work. The
// validation and the move into place wait until every byte is written.
class FileDownloadClient : public DownloadRequestClient {
 public:
  using CompleteCallback = std::function<void(CefRefPtr<FileDownloadClient>)>;
  using ProgressCallback = std::function<void(CefRefPtr<FileDownloadClient>, int64_t, int64_t)>;
  using ErrorCallback = std::function<void(CefRefPtr<FileDownloadClient>, LaunchError)>;
  // Sees the body in order, one call at a time, before the validation: on the IO thread, or,
  // for the blocks of a body longer than one, on a thread of its own.
  using DataCallback = SequencedFileWriter::InspectCallback;
  using ValidateCallback =
      std::function<boost::optional<LaunchError>(CefRefPtr<FileDownloadClient>)>;

  // `completeCallback`, `progressCallback` and `errorCallback` must be set;
  // `dataCallback` and `validateCallback` may be empty. `expectedSize` is 0
  // when unknown.
  FileDownloadClient(CompleteCallback completeCallback,
                     ProgressCallback progressCallback,
                     ErrorCallback errorCallback,
                     DataCallback dataCallback,
                     ValidateCallback validateCallback,
                     CefString displayName,
                     boost::filesystem::path target,
                     uint64_t expectedSize);
  ~FileDownloadClient() override;

  void OnRequestComplete(CefRefPtr<CefURLRequest> request) override;
  void OnDownloadProgress(CefRefPtr<CefURLRequest> request,
                          int64_t current,
                          int64_t total) override;
  void OnDownloadData(CefRefPtr<CefURLRequest> request, const void* data, size_t length) override;

  // Finishes the client with a failure and cancels the request.
  void ReportError(CefRefPtr<CefURLRequest> request, LaunchError error);

  // The text of an engine network error code, for error details.
  static std::string ErrorCodeToString(int code);

 private:
  // True when the temporary file is open; otherwise the failure was reported.
  bool OpenTemporaryFile(CefRefPtr<CefURLRequest> request);
  // Adds the bytes to the blocks to write; false when the failure of a write was reported.
  bool Keep(CefRefPtr<CefURLRequest> request, const char* data, size_t length);
  bool WriteBlock(CefRefPtr<CefURLRequest> request);
  // The writer takes the file over, when a thread can be had for it.
  void StartWriter(CefRefPtr<CefURLRequest> request);
  // False when the writer failed or was abandoned (the block is dropped).
  bool HandOver(std::string handed, bool seen);
  void ReportWriteError(CefRefPtr<CefURLRequest> request, boost::system::error_code error);
  void ReportCloseError(CefRefPtr<CefURLRequest> request, boost::system::error_code error);
  // The writer writes what is left and closes the file; then OnWritten runs.
  void FinishWriting(CefRefPtr<CefURLRequest> request);
  // What is left is written and the file closed on this thread.
  SequencedFileWriter::Outcome FinishWritingHere();
  // Every byte is written, or the writing failed: the request's outcome is reported.
  void OnWritten(CefRefPtr<CefURLRequest> request, SequencedFileWriter::Outcome written);
  // True when the file is in place; otherwise the failure was reported.
  bool PlaceDownload(CefRefPtr<CefURLRequest> request);
  bool MoveIntoPlace(CefRefPtr<CefURLRequest> request);
  bool MakeTargetFolder(CefRefPtr<CefURLRequest> request);
  void RemoveTemporaryFile();
  // Closes and removes the temporary file; nothing will complete the client.
  void DiscardTemporaryFile();

  CompleteCallback completeCallback;
  ProgressCallback progressCallback;
  ErrorCallback errorCallback;
  DataCallback dataCallback;
  ValidateCallback validateCallback;
  // The temporary file while this thread writes it; `writer` has it once it writes.
  CefRefPtr<ExclusiveFileWriteHandler> file;
  CefRefPtr<SequencedFileWriter> writer;
  // Counts what the writer holds against the request's bound.
  cefengine::DownloadBacklog backlog;
  std::string block;
  CefString displayName;
  boost::filesystem::path target;
  boost::filesystem::path tempPath;
  int64_t received = 0;
  int64_t total;
  bool completed = false;
  bool reported = false;

  IMPLEMENT_REFCOUNTING(FileDownloadClient);
};

#endif  // SHARED_IO_FILEDOWNLOADCLIENT_H_
