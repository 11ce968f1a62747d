/*
 * Describes a version's jar: its relative path, its download address and its expected hash. Create
 * reads the optional details from the download dictionary, and GetURL and GetHash fall back on
 * addresses derived from the id.
 */
#include "shared/game/GameFile.h"

#include <utility>

#include "shared/game/DescriptionKeys.h"
#include "shared/game/ExpectedSha1.h"
#include "shared/io/Settings.h"

GameFile::GameFile(std::string id,
                   boost::filesystem::path relativePath,
                   boost::optional<uint64_t> size,
                   boost::optional<std::string> url,
                   boost::optional<std::string> sha1)
    : id(std::move(id)),
      relativePath(std::move(relativePath)),
      size(size),
      url(std::move(url)),
      sha1(std::move(sha1)) {}

CefRefPtr<GameFile> GameFile::Create(const std::string& id,
                                     CefRefPtr<CefDictionaryValue> download) {
  boost::optional<uint64_t> size = OptionalSizeKey(download, "size");
  boost::optional<std::string> url = OptionalStringKey(download, "url");
  boost::optional<std::string> sha1 = OptionalStringKey(download, "sha1");
  // An id of "1.8" gives "1.8/1.8.jar".
  return new GameFile(id, id + "/" + id + ".jar", size, url, sha1);
}

std::string GameFile::GetURL() const {
  if (url)
    return *url;
  // No separator is inserted, so the base address has to end with one.
  return Settings::versionsBaseUrl() + id + "/" + id + ".jar";
}

boost::future<boost::optional<std::string>> GameFile::GetHash(LogSink log) const {
  if (sha1)
    return GivenSha1(*sha1, id + " jar", log);
  // Built on GetURL, so an explicit address also decides where the hash is fetched.
  return FetchCompanionSha1(GetURL() + ".sha1", id + " jar", std::move(log));
}
