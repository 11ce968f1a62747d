/*
 * Answers each setting from an environment variable and falls back on a built-in value, or on
 * empty text where there is none. The accessors share three helpers, which treat an empty variable
 * like an unset one. Nothing is cached: each call reads the environment again, and
 * ApplyToEngineSettings copies what the accessors give at that moment.
 */
#include "shared/io/Settings.h"

#include <cerrno>
#include <cstdlib>

#include "include/internal/cef_types_wrappers.h"

namespace Settings {

namespace {

constexpr char kLibraryRepositoryBaseUrl[] = "https://libraries.tessarion.net/";
constexpr char kVersionsBaseUrl[] = "https://versions.tessarion.net/";
constexpr char kAssetIndexBaseUrl[] = "https://assets.tessarion.net/indexes/";
constexpr char kAssetObjectsBaseUrl[] = "https://resources.tessarion.net/";
constexpr int64_t kHttpConnectTimeoutMs = 30 * 1000;
constexpr int64_t kHttpStallTimeoutMs = 60 * 1000;
constexpr int64_t kHeartbeatIntervalMs = 600 * 1000;
constexpr char kOpenerCommand[] = "xdg-open";

std::string BaseUrl(const char* variable, const char* shipped) {
  const char* value = std::getenv(variable);
  if (!value || !*value)
    return shipped;
  std::string url = value;
  // back() needs a non-empty string, which the check above ensures.
  if (url.back() != '/')
    url += '/';
  return url;
}

int64_t Milliseconds(const char* variable, int64_t shipped) {
  const char* value = std::getenv(variable);
  if (!value || !*value)
    return shipped;
  char* end = nullptr;
  // strtoll sets errno on overflow but never clears it, so an older error would otherwise make a
  // good value look bad.
  errno = 0;
  long long parsed = std::strtoll(value, &end, 10);
  // The whole text has to be a positive number: "1500" gives 1500, while "30s" stops at the "s",
  // "0" and "-5" are not positive, and a number too large for long long sets ERANGE, so each of
  // these gives `shipped`.
  if (errno != 0 || *end != '\0' || parsed <= 0)
    return shipped;
  return parsed;
}

std::string Text(const char* variable) {
  const char* value = std::getenv(variable);
  // A std::string must not be built from the null pointer that getenv returns for an unset
  // variable.
  return value ? value : "";
}

std::string DefaultWindowFramesFile() {
  // With XDG_CONFIG_HOME unset and HOME set to "/home/user" the result is
  // "/home/user/.config/tessarion/window-frames". The path is only composed here; no folder is
  // created.
  std::string base;
  if (const char* config = std::getenv("XDG_CONFIG_HOME"); config && *config)
    base = config;
  else if (const char* home = std::getenv("HOME"); home && *home)
    base = std::string(home) + "/.config";
  else
    base = "/tmp";
  return base + "/tessarion/window-frames";
}

}  // namespace

std::string libraryRepositoryBaseUrl() {
  return BaseUrl("TESSARION_LIBRARY_BASE_URL", kLibraryRepositoryBaseUrl);
}

std::string versionsBaseUrl() {
  return BaseUrl("TESSARION_VERSIONS_BASE_URL", kVersionsBaseUrl);
}

std::string assetIndexBaseUrl() {
  return BaseUrl("TESSARION_ASSET_INDEX_BASE_URL", kAssetIndexBaseUrl);
}

std::string assetObjectsBaseUrl() {
  return BaseUrl("TESSARION_ASSET_OBJECTS_BASE_URL", kAssetObjectsBaseUrl);
}

int64_t httpConnectTimeoutMs() {
  return Milliseconds("TESSARION_HTTP_CONNECT_TIMEOUT_MS", kHttpConnectTimeoutMs);
}

int64_t httpStallTimeoutMs() {
  return Milliseconds("TESSARION_HTTP_STALL_TIMEOUT_MS", kHttpStallTimeoutMs);
}

int64_t heartbeatIntervalMs() {
  return Milliseconds("TESSARION_HEARTBEAT_INTERVAL_MS", kHeartbeatIntervalMs);
}

std::string openerCommand() {
  std::string opener = Text("TESSARION_OPENER");
  return opener.empty() ? kOpenerCommand : opener;
}

std::string caFile() {
  return Text("TESSARION_CA_FILE");
}

std::string controlSocket() {
  return Text("TESSARION_CONTROL_SOCKET");
}

std::string windowFramesFile() {
  std::string file = Text("TESSARION_WINDOW_FRAMES_FILE");
  return file.empty() ? DefaultWindowFramesFile() : file;
}

std::string clipboardFile() {
  return Text("TESSARION_CLIPBOARD_FILE");
}

// Overwrites these six fields and leaves the rest of `settings` as the caller set them.
void ApplyToEngineSettings(CefSettings& settings) {
  settings.connect_timeout_ms = httpConnectTimeoutMs();
  settings.stall_timeout_ms = httpStallTimeoutMs();
  settings.ca_file = caFile();
  settings.control_socket_path = controlSocket();
  settings.window_frames_file = windowFramesFile();
  settings.clipboard_file = clipboardFile();
}

}  // namespace Settings
