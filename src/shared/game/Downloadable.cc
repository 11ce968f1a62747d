/*
 * Brings one file to its target path: checks what is on disk, deletes it when it is wrong, and
 * fetches it through CEF. Prepare has to run before Download, because it settles the digest that
 * Download compares with the arriving bytes. Download returns a future that its callbacks fulfil
 * from the IO thread, and its progress callback writes the same size fields that Prepare's checks
 * read. GetContents stands apart from this state and fetches a URL into a string.
 */
#include "shared/game/Downloadable.h"

#include <sys/stat.h>

#include <cerrno>
#include <memory>
#include <utility>

#include <boost/filesystem/operations.hpp>

#include "include/cef_request.h"
#include "include/cef_task.h"
#include "include/cef_urlrequest.h"
#include "shared/game/LaunchErrors.h"
#include "shared/io/CefTaskPromise.h"
#include "shared/io/CefVoidTaskPromise.h"
#include "shared/io/FileDownloadClient.h"
#include "shared/io/RetrieveContentsDownloadClient.h"
#include "shared/io/SHA1.h"
#include "shared/io/Sha1Digest.h"

namespace fs = boost::filesystem;

namespace {

// Lets callers pass an empty sink: the code below then calls the log without testing it each time.
LogSink OrBlackHole(LogSink log) {
  return log ? std::move(log) : LogSink(&black_hole);
}

CefRefPtr<CefRequest> MakeGetRequest(const std::string& url) {
  CefRefPtr<CefRequest> request = CefRequest::Create();
  request->SetURL(url);
  request->SetMethod("GET");
  return request;
}

}  // namespace

// For a digest that may still be on its way: Prepare waits for the future, so building the entry
// doesn't block.
Downloadable::Downloadable(std::string url,
                           fs::path target,
                           std::string displayName,
                           boost::optional<uint64_t> expectedSize,
                           boost::shared_future<boost::optional<std::string>> expectedSha1Future,
                           bool verifyHash)
    : url(std::move(url)),
      target(std::move(target)),
      displayName(std::move(displayName)),
      expectedSize(expectedSize),
      expectedSha1Future(std::move(expectedSha1Future)),
      verifyHash(verifyHash) {}

// Leaves expectedSha1Future without a state, and its valid() being false is what sends Prepare to
// knownSha1_.
Downloadable::Downloadable(std::string url,
                           fs::path target,
                           std::string displayName,
                           boost::optional<uint64_t> expectedSize,
                           boost::optional<std::string> knownSha1,
                           bool verifyHash)
    : url(std::move(url)),
      target(std::move(target)),
      displayName(std::move(displayName)),
      expectedSize(expectedSize),
      verifyHash(verifyHash),
      knownSha1_(std::move(knownSha1)) {}

Downloadable::~Downloadable() = default;

// Touches only the state, not the request or the promise of a running Download. A later Prepare or
// Download overwrites it.
void Downloadable::Cancel() {
  state = DownloadableState::Cancelled;
}

// Returning none doesn't mean that the file is usable; the state tells. Ready means it was
// accepted, Missing that nothing is there, and a state still at Preparing that a wrong file was
// deleted. An error means that the target can't be accessed, isn't a regular file or couldn't be
// deleted.
boost::optional<LaunchError> Downloadable::Prepare(LogSink log) {
  log = OrBlackHole(std::move(log));
  log(LogEntry(LogEntry::Debug, "Preparing " + displayName));
  state = DownloadableState::Preparing;

  // One stat answers both what the file is and its size: an instance checks thousands of
  // files, most of them by size alone.
  struct stat info;
  // Filled straight after the call, before logging or other library calls can change errno.
  boost::system::error_code statusError;
  if (::stat(target.c_str(), &info) != 0)
    statusError = boost::system::error_code(errno, boost::system::system_category());
  if (!expectedSize)
    log(LogEntry(LogEntry::Debug, "Don't have expected size for " + displayName));

  // Cleared so that a repeated call can't keep an old digest. Reading a valid future below blocks
  // until the digest is there, and rethrows if fetching it failed.
  expectedSha1 = boost::none;
  // Entries made with a digest carry no future: a ready one per asset object was a large
  // part of building their entries.
  const boost::optional<std::string>& given =
      expectedSha1Future.valid() ? expectedSha1Future.get() : knownSha1_;
  if (given) {
    // A malformed digest stays as it is: the file then fails its check instead of passing
    // unchecked.
    expectedSha1 = NormalizeSha1Digest(*given);
    if (!expectedSha1) {
      expectedSha1 = *given;
      log(LogEntry(LogEntry::Warn, "Expected hash \"" + *given + "\" of " + displayName +
                                       " isn't a SHA1 hash: no file can pass its check"));
    }
  }

  if (statusError) {
    // ENOTDIR means that a parent in the path is a file, so the target can't exist either.
    if (statusError.value() == ENOENT || statusError.value() == ENOTDIR) {
      state = DownloadableState::Missing;
      return boost::none;
    }
    log(LogEntry(LogEntry::Warn, "Couldn't access local file " + target.string()));
    return LaunchError(LaunchErrors::CANT_ACCESS_FILE)
        .WithFile(target)
        .WithError(statusError)
        .WithURL(url);
  }
  // stat follows symbolic links, so a link to a regular file passes. A directory is reported and
  // left in place, not deleted.
  if (!S_ISREG(info.st_mode)) {
    log(LogEntry(LogEntry::Error, "Local file " + target.string() + " isn't a valid file"));
    return LaunchError(LaunchErrors::CANT_ACCESS_FILE).WithFile(target).WithURL(url);
  }

  log(LogEntry(LogEntry::Debug, "Got local file for " + displayName));
  const uint64_t size = static_cast<uint64_t>(info.st_size);
  localSize = size;
  log(LogEntry(LogEntry::Debug, "Local file " + target.string() + " has filesize of " +
                                    std::to_string(size) + " bytes"));

  // Without verifyHash a known digest is ignored here and the size decides, but Download still
  // checks the digest.
  if (verifyHash && expectedSha1)
    return CheckByHash(log);
  return CheckBySize(log);
}

boost::optional<LaunchError> Downloadable::CheckByHash(const LogSink& log) {
  log(LogEntry(LogEntry::Debug,
               "Local file " + target.string() + " should have hash of " + *expectedSha1));
  const std::string digest = SHA1::from_file(target);
  log(LogEntry(LogEntry::Debug, "Local file " + target.string() + " has hash of " + digest));
  if (digest == *expectedSha1) {
    state = DownloadableState::Ready;
    return boost::none;
  }
  log(LogEntry(LogEntry::Warn, "Local file " + target.string() +
                                   " has wrong SHA-1 hash, expected " + *expectedSha1 +
                                   " but was " + digest));
  return DeleteWrongFile(log, "File hash should be " + *expectedSha1 + " but was " + digest);
}

// With an expected size of 2048 and 2000 bytes on disk the file is deleted. With no expected size
// the 2000 bytes are accepted and become the expected size, so a later Prepare compares against
// 2000.
boost::optional<LaunchError> Downloadable::CheckBySize(const LogSink& log) {
  const boost::optional<uint64_t> expected = expectedSize.load();
  const uint64_t local = localSize.value_or(0);
  if (!expected) {
    log(LogEntry(LogEntry::Warn,
                 "Have local file " + target.string() +
                     " but don't know what size or hash it should be. Have to assume it's good."));
    expectedSize = local;
    state = DownloadableState::Ready;
    return boost::none;
  }
  if (*expected == local) {
    state = DownloadableState::Ready;
    return boost::none;
  }
  log(LogEntry(LogEntry::Warn, "Local file " + target.string() +
                                   " has wrong filesize, expected " + std::to_string(*expected) +
                                   " but was " + std::to_string(local)));
  return DeleteWrongFile(log, "Filesize should be " + std::to_string(*expected) + " but was " +
                                  std::to_string(local));
}

// Returns none once the file is gone, without setting a state, so the caller sees neither Ready
// nor Missing. The details reach the caller only when the deletion fails.
boost::optional<LaunchError> Downloadable::DeleteWrongFile(const LogSink& log,
                                                           const std::string& details) {
  boost::system::error_code error;
  fs::remove(target, error);
  localSize.reset();
  if (!error) {
    log(LogEntry(LogEntry::Info, "Deleted Local file " + target.string()));
    return boost::none;
  }
  log(LogEntry(LogEntry::Error,
               "Couldn't delete Local file " + target.string() + ": " + error.message()));
  return LaunchError(LaunchErrors::CANT_DELETE_CORRUPT_FILE)
      .WithFile(target)
      .WithError(error)
      .WithURL(url)
      .WithDetails(details);
}

// The callbacks hold a bare this, so the object must outlive the transfer. Don't wait for the
// result on the IO thread: the callbacks that fulfil it run there.
boost::future<boost::optional<LaunchError>> Downloadable::Download(LogSink log) {
  state = DownloadableState::Downloading;
  log = OrBlackHole(std::move(log));
  // Shared by the complete and failed callbacks. Just one of them may run, and once, since setting
  // a promise twice throws.
  auto promise = std::make_shared<boost::promise<boost::optional<LaunchError>>>();
  boost::future<boost::optional<LaunchError>> result = promise->get_future();

  FileDownloadClient::CompleteCallback complete = [this, promise, log](
                                                      CefRefPtr<FileDownloadClient>) {
    log(LogEntry(LogEntry::Info, "Downloaded " + url + " to " + target.string()));
    promise->set_value(boost::none);
  };
  FileDownloadClient::ProgressCallback progress = [this](CefRefPtr<FileDownloadClient>,
                                                         int64_t current, int64_t total) {
    localSize = static_cast<uint64_t>(current);
    // A negative total leaves the expected size as it was; any other replaces the one from the
    // description.
    if (total >= 0)
      expectedSize = static_cast<uint64_t>(total);
  };
  FileDownloadClient::ErrorCallback failed = [this, promise, log](CefRefPtr<FileDownloadClient>,
                                                                  LaunchError error) {
    log(LogEntry(LogEntry::Error, "Unable to download " + url + " to " + target.string()));
    promise->set_value(std::move(error));
  };

  FileDownloadClient::DataCallback data;
  FileDownloadClient::ValidateCallback validate;
  // Set by Prepare alone: without that call the download goes unchecked even if a digest was
  // given. Both callbacks share one hasher, which sees the bytes as they arrive, so the file
  // needn't be read again.
  if (expectedSha1) {
    auto hasher = std::make_shared<SHA1>();
    const std::string expected = *expectedSha1;
    data = [hasher](const void* bytes, size_t length) {
      hasher->update(bytes, length);
    };
    validate = [this, hasher, expected, log](
                   CefRefPtr<FileDownloadClient>) -> boost::optional<LaunchError> {
      const std::string digest = hasher->final();
      if (digest == expected) {
        log(LogEntry(LogEntry::Debug, "Download from " + url + " passed checksum check."));
        return boost::none;
      }
      log(LogEntry(LogEntry::Error, "Download from " + url + " had invalid checksum! Expected: " +
                                        expected + " got: " + digest));
      return LaunchError(LaunchErrors::DOWNLOAD_HASH_MISMATCH)
          .WithURL(url)
          .WithFile(target)
          .WithDisplayName(displayName)
          .WithDetails("File hash should be " + expected + " but was " + digest);
    };
  }

  // An unknown size is passed on as 0.
  const uint64_t size = expectedSize.value_or(0);
  // CEF calls a request's client on the thread that created the request, so creating it here puts
  // the callbacks on the IO thread.
  PostVoidCefTask(TID_IO, [this, complete, progress, failed, data, validate, size] {
    CefRefPtr<FileDownloadClient> client = new FileDownloadClient(
        complete, progress, failed, data, validate, displayName, target, size);
    CefURLRequest::Create(MakeGetRequest(url), client.get(), nullptr);
  });
  return result;
}

// Blocks until the request has been created, not until it is answered; the returned future
// delivers the contents.
boost::future<std::string> Downloadable::GetContents(const std::string& url) {
  auto makeRequest = [url]() -> boost::future<std::string> {
    CefRefPtr<RetrieveContentsDownloadClient> client = new RetrieveContentsDownloadClient();
    CefURLRequest::Create(MakeGetRequest(url), client.get(), nullptr);
    return client->GetFuture();
  };
  using RequestTask = CefTaskPromise<decltype(makeRequest), boost::future<std::string>>;
  CefRefPtr<RequestTask> task = new RequestTask(makeRequest);
  // On the IO thread a posted task couldn't run before this function returns, and the wait below
  // would never end, so it is run in place.
  if (CefCurrentlyOn(TID_IO))
    task->Execute();
  else
    CefPostTask(TID_IO, task.get());
  boost::future<boost::future<std::string>> requested = task->GetFuture();
  task = nullptr;
  return requested.get();
}
