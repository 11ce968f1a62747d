/*
 * Reads the log configuration of one side of a version and produces the game argument that points
 * to it. Create validates the description and yields a config whose file is named by its id.
 * SetUserOverride can then put a file of the user's in its place, and GetArgument writes the path
 * of whichever applies into the argument. An override must therefore be set before the argument is
 * asked for.
 */
#include "shared/game/LoggerConfig.h"

#include <boost/filesystem/operations.hpp>

#include "include/base/cef_logging.h"
#include "shared/game/LaunchErrors.h"
#include "shared/game/PathElement.h"

namespace {

const char kSupportedType[] = "log4j2-xml";
const char kPathPlaceholder[] = "${path}";

// The suffix continues the key path: side "client" with ".file.url (should be string)" reads
// "Missing or invalid type for logging.client.file.url (should be string)".
LaunchError CorruptLogging(const std::string& side, const std::string& suffix) {
  return LaunchError(LaunchErrors::CORRUPT_VERSION)
      .WithDetails("Missing or invalid type for logging." + side + suffix);
}

bool HasOfType(CefRefPtr<CefDictionaryValue> dictionary, const char* key, CefValueType type) {
  return dictionary->HasKey(key) && dictionary->GetType(key) == type;
}

// An absent key passes, but one that is present with the wrong type does not, so optional never
// means unchecked.
bool IsOptionalOfType(CefRefPtr<CefDictionaryValue> dictionary, const char* key,
                      CefValueType type) {
  return !dictionary->HasKey(key) || dictionary->GetType(key) == type;
}

}  // namespace

// isXml starts true because Create accepts only the XML type; SetUserOverride is what can change
// it.
LoggerConfig::LoggerConfig(std::string id, boost::filesystem::path file,
                           boost::optional<uint64_t> size, std::string url,
                           boost::optional<std::string> sha1, std::string argument)
    : id(std::move(id)),
      file(std::move(file)),
      size(size),
      url(std::move(url)),
      sha1(std::move(sha1)),
      argument(std::move(argument)),
      isXml(true) {}

// A null result has two meanings, told apart by `error`: untouched, there is no configuration to
// use and the launch can go on without one; set, the description is malformed.
std::shared_ptr<LoggerConfig> LoggerConfig::Create(CefRefPtr<CefDictionaryValue> logging,
                                                   const std::string& side,
                                                   boost::optional<LaunchError>& error) {
  if (!logging || !logging->HasKey(side)) return nullptr;
  if (logging->GetType(side) != VTYPE_DICTIONARY) {
    error = CorruptLogging(side, " (should be object)");
    return nullptr;
  }
  CefRefPtr<CefDictionaryValue> config = logging->GetDictionary(side);

  if (!HasOfType(config, "type", VTYPE_STRING)) {
    error = CorruptLogging(side, ".type (should be string)");
    return nullptr;
  }
  const std::string type = config->GetString("type").ToString();
  // Tested before the remaining keys, so a type with a different layout is ignored and not
  // reported as corrupt.
  if (type != kSupportedType) {
    LOG(INFO) << "Ignored incompatible log config '" << type << "'";
    return nullptr;
  }

  if (!HasOfType(config, "file", VTYPE_DICTIONARY)) {
    error = CorruptLogging(side, ".file (should be object)");
    return nullptr;
  }
  CefRefPtr<CefDictionaryValue> file = config->GetDictionary("file");

  // The id names the file inside the log configuration folder and must stay there.
  if (!HasOfType(file, "id", VTYPE_STRING) ||
      !StaysInsideFolder(file->GetString("id").ToString())) {
    error = CorruptLogging(side, ".file.id (should be string)");
    return nullptr;
  }
  if (!IsOptionalOfType(file, "sha1", VTYPE_STRING)) {
    error = CorruptLogging(side, ".file.sha1 (should be string)");
    return nullptr;
  }
  if (!HasOfType(file, "url", VTYPE_STRING)) {
    error = CorruptLogging(side, ".file.url (should be string)");
    return nullptr;
  }
  if (!IsOptionalOfType(file, "size", VTYPE_INT)) {
    error = CorruptLogging(side, ".file.size (should be int)");
    return nullptr;
  }
  if (!HasOfType(config, "argument", VTYPE_STRING)) {
    error = CorruptLogging(side, ".argument (should be string)");
    return nullptr;
  }

  const std::string id = file->GetString("id").ToString();
  boost::optional<std::string> sha1;
  if (file->HasKey("sha1")) sha1 = file->GetString("sha1").ToString();
  boost::optional<uint64_t> size;
  // A negative size wraps to one that no file has, so such a file is always fetched again.
  if (file->HasKey("size"))
    size = static_cast<uint64_t>(static_cast<int64_t>(file->GetInt("size")));
  // The id is passed twice: as the identity and as the file's path relative to the folder later
  // given to GetArgument.
  return std::make_shared<LoggerConfig>(id, id, size, file->GetString("url").ToString(), sha1,
                                        config->GetString("argument").ToString());
}

boost::optional<LaunchError> LoggerConfig::SetUserOverride(boost::filesystem::path path,
                                                           bool xml) {
  boost::system::error_code statusError;
  // A failed lookup or a missing path yields a type that is not a regular file, so both end in
  // this error without an exception. Links are followed. On failure the earlier override and isXml
  // stay as they were.
  if (!boost::filesystem::is_regular_file(boost::filesystem::status(path, statusError)))
    return LaunchError(LaunchErrors::LOG_CONFIG_NOT_A_FILE).WithFile(path);
  userOverride = std::move(path);
  isXml = xml;
  return boost::none;
}

// An override is used as it is; only the described file is placed below `directory`. With override
// "/tmp/a.xml", the argument "-Dx=${path}" becomes "-Dx=/tmp/a.xml".
std::string LoggerConfig::GetArgument(const boost::filesystem::path& directory) const {
  const std::string path = userOverride ? userOverride->string() : (directory / file).string();
  const std::string placeholder = kPathPlaceholder;
  std::string result;
  size_t from = 0;
  // Searches the original argument and resumes after each placeholder, so a path that itself
  // contains "${path}" is not expanded again and the loop ends.
  for (size_t at = argument.find(placeholder); at != std::string::npos;
       at = argument.find(placeholder, from)) {
    result.append(argument, from, at - from);
    result.append(path);
    from = at + placeholder.size();
  }
  // Adds what follows the last placeholder; without a placeholder `from` is still 0 and the
  // argument is returned whole.
  result.append(argument, from, std::string::npos);
  return result;
}
