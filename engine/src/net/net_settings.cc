#include "src/net/net_settings.h"

#include <mutex>

namespace cefengine {

namespace {

std::mutex& SettingsLock() {
  static std::mutex lock;
  return lock;
}

std::string& UserAgent() {
  static std::string user_agent;
  return user_agent;
}

NetworkTimeouts& Timeouts() {
  static NetworkTimeouts timeouts;
  return timeouts;
}

}  // namespace

void SetNetworkUserAgent(const std::string& user_agent) {
  std::lock_guard<std::mutex> guard(SettingsLock());
  UserAgent() = user_agent;
}

std::string GetNetworkUserAgent() {
  std::lock_guard<std::mutex> guard(SettingsLock());
  return UserAgent();
}

void SetNetworkTimeouts(const NetworkTimeouts& timeouts) {
  std::lock_guard<std::mutex> guard(SettingsLock());
  Timeouts() = timeouts;
}

NetworkTimeouts GetNetworkTimeouts() {
  std::lock_guard<std::mutex> guard(SettingsLock());
  return Timeouts();
}

}  // namespace cefengine
