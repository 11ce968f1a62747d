#ifndef SHARED_GAME_GAMEFILE_H_
#define SHARED_GAME_GAMEFILE_H_

#include <cstdint>
#include <string>

#include <boost/filesystem/path.hpp>
#include <boost/optional.hpp>
#include <boost/thread/future.hpp>

#include "include/cef_base.h"
#include "include/cef_values.h"
#include "shared/game/LogEntry.h"

// The client jar of a game version and what its client download entry
// expects of it. Fixed after construction, so references are shared between
// threads without locks.
class GameFile : public virtual CefBase {
 public:
  GameFile(std::string id,
           boost::filesystem::path relativePath,
           boost::optional<uint64_t> size,
           boost::optional<std::string> url,
           boost::optional<std::string> sha1);

  // `download` is the version's client download dictionary, null when there
  // is none. Never fails.
  static CefRefPtr<GameFile> Create(const std::string& id,
                                    CefRefPtr<CefDictionaryValue> download);

  std::string GetURL() const;
  // The expected digest once known; empty when it cannot be had.
  boost::future<boost::optional<std::string>> GetHash(LogSink log) const;
  boost::optional<uint64_t> GetSize() const { return size; }

  const std::string id;
  // Below the versions folder.
  const boost::filesystem::path relativePath;
  const boost::optional<uint64_t> size;
  const boost::optional<std::string> url;
  const boost::optional<std::string> sha1;

  IMPLEMENT_REFCOUNTING(GameFile);
};

#endif  // SHARED_GAME_GAMEFILE_H_
