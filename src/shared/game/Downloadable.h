#ifndef SHARED_GAME_DOWNLOADABLE_H_
#define SHARED_GAME_DOWNLOADABLE_H_

#include <atomic>
#include <cstdint>
#include <string>

#include <boost/filesystem/path.hpp>
#include <boost/optional.hpp>
#include <boost/thread/future.hpp>

#include "shared/game/AtomicOptionalSize.h"
#include "shared/game/DownloadableState.h"
#include "shared/game/LaunchError.h"
#include "shared/game/LogEntry.h"

// One file a game instance needs: where it comes from, where it belongs and
// what it should be (an expected size, an expected SHA-1 digest, or neither).
// Prepare checks the local copy and deletes a wrong one; Download fetches it
// through the engine, verifying the digest while it streams. Held by shared
// pointer; a download in flight refers to it without owning it, so the owner
// keeps it until the download's future is ready.
class Downloadable {
 public:
  Downloadable(std::string url,
               boost::filesystem::path target,
               std::string displayName,
               boost::optional<uint64_t> expectedSize,
               boost::shared_future<boost::optional<std::string>> expectedSha1Future,
               bool verifyHash);
  // For a digest known now: no future to wait for. |expectedSha1Future| stays empty.
  Downloadable(std::string url,
               boost::filesystem::path target,
               std::string displayName,
               boost::optional<uint64_t> expectedSize,
               boost::optional<std::string> knownSha1,
               bool verifyHash);
  virtual ~Downloadable();

  // Empty when the local file is good, missing, or was wrong and has been
  // deleted (`state` tells which). Blocks until the expected digest is known,
  // so it must never run on the IO thread.
  boost::optional<LaunchError> Prepare(LogSink log);

  // Returns at once; the future holds an empty optional once the file is in
  // place, the error otherwise. May be called on any thread.
  boost::future<boost::optional<LaunchError>> Download(LogSink log);

  // Marks the file as cancelled; a download in flight goes on.
  void Cancel();

  // Fetches a small text resource (a digest companion file). The future holds
  // the body, or an exception whose object is a string with the failure text.
  // Blocks until the IO thread has made the request, unless called there.
  static boost::future<std::string> GetContents(const std::string& url);

  std::atomic<DownloadableState> state{DownloadableState::New};
  std::string url;
  boost::filesystem::path target;
  std::string displayName;
  // Replaced during a download by the length the server announces.
  AtomicOptionalSize expectedSize;
  // What Prepare found on disk; during a download, the bytes received so far.
  AtomicOptionalSize localSize;
  boost::shared_future<boost::optional<std::string>> expectedSha1Future;
  boost::optional<std::string> expectedSha1;
  bool verifyHash;

 private:
  // The digest the entry was made with; read only when there is no future.
  const boost::optional<std::string> knownSha1_;

  boost::optional<LaunchError> CheckByHash(const LogSink& log);
  boost::optional<LaunchError> CheckBySize(const LogSink& log);
  // Deletes the wrong local file; `details` explains what was wrong.
  boost::optional<LaunchError> DeleteWrongFile(const LogSink& log, const std::string& details);
};

#endif  // SHARED_GAME_DOWNLOADABLE_H_
