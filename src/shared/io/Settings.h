// The launcher's build-time settings. Each has the value the launcher ships
// with and can be overridden by an environment variable, so that tests and the
// demo can point the launcher at a loopback server. Nothing else is
// configurable; read settings only through this file.

#ifndef SHARED_IO_SETTINGS_H_
#define SHARED_IO_SETTINGS_H_

#include <cstdint>
#include <string>

struct CefSettings;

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

// Where the engine keeps what the user would find again on the next run, and
// where tests and the demo reach the launcher. Empty when not set, except the
// window frames file ("tessarion/window-frames" under $XDG_CONFIG_HOME, or
// ~/.config).
std::string caFile();            // TESSARION_CA_FILE
std::string controlSocket();     // TESSARION_CONTROL_SOCKET
std::string windowFramesFile();  // TESSARION_WINDOW_FRAMES_FILE
std::string clipboardFile();     // TESSARION_CLIPBOARD_FILE

// Fills the engine's fields of |settings| from the settings above (time-outs,
// certificate authority, control socket, window frames and clipboard files),
// for CefInitialize. The engine itself reads none of these variables.
void ApplyToEngineSettings(CefSettings& settings);

}  // namespace Settings

#endif  // SHARED_IO_SETTINGS_H_
