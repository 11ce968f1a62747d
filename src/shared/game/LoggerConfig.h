#ifndef SHARED_GAME_LOGGERCONFIG_H_
#define SHARED_GAME_LOGGERCONFIG_H_

#include <cstdint>
#include <memory>
#include <string>

#include <boost/filesystem/path.hpp>
#include <boost/optional.hpp>

#include "include/cef_values.h"
#include "shared/game/LaunchError.h"

// A version's log4j2 configuration: the file to download into the log configuration folder
// and the Java argument that points the game at it.
class LoggerConfig {
 public:
  LoggerConfig(std::string id, boost::filesystem::path file, boost::optional<uint64_t> size,
               std::string url, boost::optional<std::string> sha1, std::string argument);

  // An empty result with |error| untouched: the version has no configuration this launcher
  // uses. An empty result with |error| set: the description is corrupt.
  static std::shared_ptr<LoggerConfig> Create(CefRefPtr<CefDictionaryValue> logging,
                                              const std::string& side,
                                              boost::optional<LaunchError>& error);

  boost::optional<LaunchError> SetUserOverride(boost::filesystem::path path, bool isXml);

  // |directory| is the log configuration folder; the argument's "${path}" names the file.
  std::string GetArgument(const boost::filesystem::path& directory) const;

  std::string id;
  boost::filesystem::path file;
  boost::optional<uint64_t> size;
  std::string url;
  boost::optional<std::string> sha1;
  std::string argument;
  boost::optional<boost::filesystem::path> userOverride;
  bool isXml;
};

#endif  // SHARED_GAME_LOGGERCONFIG_H_
