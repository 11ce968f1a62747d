#ifndef STARTPAD_CONFIGURATION_JSONPARSER_H_
#define STARTPAD_CONFIGURATION_JSONPARSER_H_

#include <string>

#include <json/value.h>

class LauncherConfiguration;
class Platform;
class Settings;

// Reads the manifest into a `LauncherConfiguration`. Every key is optional, and an entry of
// the wrong JSON type counts as missing.
class JsonParser {
 public:
  // False for an empty text, for one that is no JSON and for one nested too deep to read;
  // comments are allowed.
  static bool parseLauncherConfiguration(const std::string& text,
                                         LauncherConfiguration& configuration,
                                         Settings& settings, Platform& platform);
  static void readJavaLauncherConfiguration(Json::Value document,
                                            LauncherConfiguration& configuration);
  static void readPlatformConfiguration(Json::Value document, Platform& platform,
                                        LauncherConfiguration& configuration,
                                        Settings& settings);
};

#endif  // STARTPAD_CONFIGURATION_JSONPARSER_H_
