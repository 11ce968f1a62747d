// The launcher's build-time settings. Each has the value the launcher ships
// with and can be overridden by an environment variable, so that tests and the
// demo can point the launcher at a loopback server. Nothing else is
// configurable; read settings only through this file.

#ifndef SHARED_IO_SETTINGS_H_
#define SHARED_IO_SETTINGS_H_

#include <cstdint>
#include <string>

namespace Settings {

// Base URLs of the remote stores, each ending in "/" (one is appended to an
// override that lacks it).
std::string libraryRepositoryBaseUrl();  // TESSARION_LIBRARY_BASE_URL
std::string versionsBaseUrl();           // TESSARION_VERSIONS_BASE_URL
std::string assetIndexBaseUrl();         // TESSARION_ASSET_INDEX_BASE_URL
std::string assetObjectsBaseUrl();       // TESSARION_ASSET_OBJECTS_BASE_URL

// HTTP time-outs in milliseconds; an override that is not a positive number
// is ignored.
int64_t httpConnectTimeoutMs();  // TESSARION_HTTP_CONNECT_TIMEOUT_MS
int64_t httpStallTimeoutMs();    // TESSARION_HTTP_STALL_TIMEOUT_MS

// The launcher heartbeat's interval in milliseconds (600 s shipped).
int64_t heartbeatIntervalMs();  // TESSARION_HEARTBEAT_INTERVAL_MS

// The program that opens folders and text files on the desktop: "xdg-open" unless
// overridden (tests use a recorder).
std::string openerCommand();  // TESSARION_OPENER

// Hands the HTTP time-outs to the engine's URL requests. Done once when the
// launcher is loaded; call it again after changing the environment.
void ApplyHttpTimeouts();

}  // namespace Settings

#endif  // SHARED_IO_SETTINGS_H_
