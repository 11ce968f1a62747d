#include "shared/io/Settings.h"

#include <cerrno>
#include <cstdlib>

#include "src/net/net_settings.h"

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
  if (url.back() != '/')
    url += '/';
  return url;
}

int64_t Milliseconds(const char* variable, int64_t shipped) {
  const char* value = std::getenv(variable);
  if (!value || !*value)
    return shipped;
  char* end = nullptr;
  errno = 0;
  long long parsed = std::strtoll(value, &end, 10);
  if (errno != 0 || *end != '\0' || parsed <= 0)
    return shipped;
  return parsed;
}

// The launcher's requests honour its time-outs from the first one on, whichever
// code starts the engine.
const bool kHttpTimeoutsApplied = (ApplyHttpTimeouts(), true);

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
  const char* value = std::getenv("TESSARION_OPENER");
  return value && *value ? value : kOpenerCommand;
}

void ApplyHttpTimeouts() {
  cefengine::NetworkTimeouts timeouts;
  timeouts.connect_ms = httpConnectTimeoutMs();
  timeouts.stall_ms = httpStallTimeoutMs();
  cefengine::SetNetworkTimeouts(timeouts);
}

}  // namespace Settings
