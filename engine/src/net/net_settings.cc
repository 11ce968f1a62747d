/*
 * Keeps one process-wide set of network settings behind a mutex. Setters replace a value and
 * getters return a copy, both under the lock, while ApplyNetworkSettings replaces the whole set at
 * once.
 */
#include "src/net/net_settings.h"

#include <mutex>

namespace cefengine {

namespace {

struct NetworkSettings {
  std::mutex lock;
  std::string user_agent;
  std::string ca_file;
  NetworkTimeouts timeouts;
};

NetworkSettings& Settings() {
  // Never deleted, so threads still running at exit can use it.
  static NetworkSettings* settings = new NetworkSettings();
  return *settings;
}

}  // namespace

void SetNetworkUserAgent(const std::string& user_agent) {
  std::lock_guard<std::mutex> guard(Settings().lock);
  Settings().user_agent = user_agent;
}

std::string GetNetworkUserAgent() {
  std::lock_guard<std::mutex> guard(Settings().lock);
  return Settings().user_agent;
}

void SetNetworkTimeouts(const NetworkTimeouts& timeouts) {
  std::lock_guard<std::mutex> guard(Settings().lock);
  Settings().timeouts = timeouts;
}

NetworkTimeouts GetNetworkTimeouts() {
  std::lock_guard<std::mutex> guard(Settings().lock);
  return Settings().timeouts;
}

void SetNetworkCaFile(const std::string& path) {
  std::lock_guard<std::mutex> guard(Settings().lock);
  Settings().ca_file = path;
}

std::string GetNetworkCaFile() {
  std::lock_guard<std::mutex> guard(Settings().lock);
  return Settings().ca_file;
}

void ApplyNetworkSettings(const CefSettings& settings) {
  // Starts from the defaults, so a timeout of zero or less restores 30 or 60 seconds instead of
  // keeping the earlier value.
  NetworkTimeouts timeouts;
  if (settings.connect_timeout_ms > 0) timeouts.connect_ms = settings.connect_timeout_ms;
  if (settings.stall_timeout_ms > 0) timeouts.stall_ms = settings.stall_timeout_ms;
  // One lock covers all three writes. Calling the setters here would deadlock, as std::mutex is
  // not recursive.
  std::lock_guard<std::mutex> guard(Settings().lock);
  Settings().user_agent = settings.user_agent.ToString();
  Settings().ca_file = settings.ca_file.ToString();
  Settings().timeouts = timeouts;
}

}  // namespace cefengine
