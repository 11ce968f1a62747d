#include <cstdlib>

#include <gtest/gtest.h>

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
  EXPECT_EQ("http://127.0.0.1:8080/objects/", Settings::assetObjectsBaseUrl());
  unsetenv("TESSARION_ASSET_OBJECTS_BASE_URL");
}

TEST(SettingsTest, TimeoutOverridesMustBePositiveNumbers) {
  const int64_t shipped = Settings::httpStallTimeoutMs();
  EXPECT_GT(shipped, 0);
  setenv("TESSARION_HTTP_STALL_TIMEOUT_MS", "250", 1);
  EXPECT_EQ(250, Settings::httpStallTimeoutMs());
  for (const char* invalid : {"0", "-5", "12ms", ""}) {
    setenv("TESSARION_HTTP_STALL_TIMEOUT_MS", invalid, 1);
    EXPECT_EQ(shipped, Settings::httpStallTimeoutMs()) << invalid;
  }
  unsetenv("TESSARION_HTTP_STALL_TIMEOUT_MS");
}

}  // namespace
