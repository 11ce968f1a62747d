// Process-wide settings of the engine's URL requests, taken from the embedder's CefSettings
// (ApplyNetworkSettings in include/test/cef_test_support.h, called by CefInitialize).

#ifndef CEF_ENGINE_SRC_NET_NET_SETTINGS_H_
#define CEF_ENGINE_SRC_NET_NET_SETTINGS_H_

#include <cstdint>
#include <string>

#include "include/test/cef_test_support.h"

namespace cefengine {

struct NetworkTimeouts {
  // Time allowed to resolve the host and make the connection, TLS included.
  int64_t connect_ms = 30 * 1000;
  // Longest time without a received byte, once connected.
  int64_t stall_ms = 60 * 1000;
};

// Safe to call on any thread; requests started afterwards use the new values.
void SetNetworkUserAgent(const std::string& user_agent);
std::string GetNetworkUserAgent();

void SetNetworkTimeouts(const NetworkTimeouts& timeouts);
NetworkTimeouts GetNetworkTimeouts();

// An extra certificate authority file; empty trusts the system's authorities only.
void SetNetworkCaFile(const std::string& path);
std::string GetNetworkCaFile();

}  // namespace cefengine

#endif  // CEF_ENGINE_SRC_NET_NET_SETTINGS_H_
