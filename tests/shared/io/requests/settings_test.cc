/*
 * Drives Settings through environment variables: a test sets a variable, calls the getter or
 * ApplyToEngineSettings, and compares the result with the override or the shipped default. A
 * changed variable takes effect on the next call, which lets one test see both values. The
 * environment is shared by the whole process, so the tests unset what they set before ending.
 */
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "include/cef_app.h"
#include "shared/io/Settings.h"

namespace {

TEST(SettingsTest, BaseUrlsEndInASlashAndCanBeOverridden) {
  unsetenv("TESSARION_ASSET_OBJECTS_BASE_URL");
  for (const std::string& url : {Settings::libraryRepositoryBaseUrl(), Settings::versionsBaseUrl(),
                                 Settings::assetIndexBaseUrl(), Settings::assetObjectsBaseUrl()}) {
    EXPECT_EQ(0u, url.rfind("https://", 0)) << url;
    EXPECT_EQ('/', url.back()) << url;
  }
  setenv("TESSARION_ASSET_OBJECTS_BASE_URL", "http://127.0.0.1:8080/objects", 1);
  // The override lacks a trailing slash and gets one added: ".../objects" comes back as
  // ".../objects/".
  EXPECT_EQ("http://127.0.0.1:8080/objects/", Settings::assetObjectsBaseUrl());
  unsetenv("TESSARION_ASSET_OBJECTS_BASE_URL");
}

TEST(SettingsTest, TimeoutOverridesMustBePositiveNumbers) {
  // Read before the variable is set, this default is what the rejected values below must fall back
  // to.
  const int64_t shipped = Settings::httpStallTimeoutMs();
  EXPECT_GT(shipped, 0);
  setenv("TESSARION_HTTP_STALL_TIMEOUT_MS", "250", 1);
  EXPECT_EQ(250, Settings::httpStallTimeoutMs());
  // "12ms" begins with a number but is refused as a whole, not read as 12; zero, negative and
  // empty values are refused too.
  for (const char* invalid : {"0", "-5", "12ms", ""}) {
    setenv("TESSARION_HTTP_STALL_TIMEOUT_MS", invalid, 1);
    EXPECT_EQ(shipped, Settings::httpStallTimeoutMs()) << invalid;
  }
  unsetenv("TESSARION_HTTP_STALL_TIMEOUT_MS");
}

TEST(SettingsTest, EngineTakesTheLaunchersSettingsFromTheEmbedder) {
  const std::vector<std::pair<const char*, std::string>> variables = {
      {"TESSARION_HTTP_CONNECT_TIMEOUT_MS", "1500"},
      {"TESSARION_HTTP_STALL_TIMEOUT_MS", "2500"},
      {"TESSARION_CA_FILE", "/etc/test/ca.pem"},
      {"TESSARION_CONTROL_SOCKET", "/run/test/control"},
      {"TESSARION_WINDOW_FRAMES_FILE", "/run/test/frames"},
      {"TESSARION_CLIPBOARD_FILE", "/run/test/clipboard"}};
  for (const auto& [name, value] : variables) setenv(name, value.c_str(), 1);
  CefSettings settings;
  Settings::ApplyToEngineSettings(settings);
  // The values are already in settings, so the variables can go now; the second half needs them
  // gone to see the defaults.
  for (const auto& [name, value] : variables) unsetenv(name);

  EXPECT_EQ(1500, settings.connect_timeout_ms);
  EXPECT_EQ(2500, settings.stall_timeout_ms);
  EXPECT_EQ("/etc/test/ca.pem", settings.ca_file.ToString());
  EXPECT_EQ("/run/test/control", settings.control_socket_path.ToString());
  EXPECT_EQ("/run/test/frames", settings.window_frames_file.ToString());
  EXPECT_EQ("/run/test/clipboard", settings.clipboard_file.ToString());

  // Unset, the launcher opens no control socket and keeps frames in the user's configuration.
  CefSettings shipped;
  Settings::ApplyToEngineSettings(shipped);
  EXPECT_TRUE(shipped.control_socket_path.empty());
  EXPECT_TRUE(shipped.ca_file.empty());
  EXPECT_NE(std::string::npos, shipped.window_frames_file.ToString().find("/tessarion/window-frames"));
  EXPECT_GT(shipped.connect_timeout_ms, 0);
}

}  // namespace
