#ifndef SHARED_GAME_GAMELIBRARY_H_
#define SHARED_GAME_GAMELIBRARY_H_

#include <cstdint>
#include <string>
#include <vector>

#include <boost/filesystem/path.hpp>
#include <boost/optional.hpp>
#include <boost/thread/future.hpp>

#include "include/cef_values.h"
#include "shared/game/LaunchError.h"
#include "shared/game/LogEntry.h"

// One library jar of a game version: its place in the repository layout,
// whether it is a natives library unpacked at launch, and what is expected of
// the file. A value that never changes after construction.
class GameLibrary {
 public:
  GameLibrary(boost::filesystem::path relativePath,
              bool native,
              std::vector<std::string> extractExcludes,
              boost::optional<uint64_t> size,
              boost::optional<std::string> sha1,
              boost::optional<std::string> url);

  // A library from one dictionary of the page's library list. Nothing with
  // `error` set: the dictionary is malformed (CORRUPT_VERSION naming the first
  // problem). Nothing with `error` untouched: the name is not coordinates (or
  // would lead outside the libraries folder); leave the element out.
  static boost::optional<GameLibrary> Create(CefRefPtr<CefDictionaryValue> dictionary,
                                             boost::optional<LaunchError>& error);

  // "group:artifact:version" to the jar's path below the libraries folder;
  // empty when the name is not coordinates or would leave that folder.
  static std::string CreatePathFromCoordinates(std::string name, std::string classifier);

  std::string GetURL() const;
  // The expected digest once known; empty when it cannot be had.
  boost::future<boost::optional<std::string>> GetExpectedSha1(LogSink log) const;
  boost::optional<uint64_t> GetSize() const { return size; }
  // Whether the natives extraction unpacks the jar entry `name`.
  bool ShouldExtractFile(const std::string& name) const;

  boost::filesystem::path relativePath;
  bool native;
  std::vector<std::string> extractExcludes;
  boost::optional<uint64_t> size;
  boost::optional<std::string> sha1;
  boost::optional<std::string> url;
};

#endif  // SHARED_GAME_GAMELIBRARY_H_
