#include "startpad/configuration/Config.h"

// The build passes the commit it was configured from and its native-update switch.
#ifndef TESSARION_COMMIT_ID
#define TESSARION_COMMIT_ID "0000000000000000000000000000000000000000"
#endif
// A build may stamp another version name (the demo builds a newer startpad to update to).
#ifndef TESSARION_STARTPAD_VERSION
#define TESSARION_STARTPAD_VERSION "1662"
#endif
#ifndef TESSARION_NATIVE_UPDATE_DISABLED
#define TESSARION_NATIVE_UPDATE_DISABLED "OFF"
#endif

Config::Config()
    : manifestUrl("https://meta.tessarion.net/ts/launcher.json"),
      versionName(TESSARION_STARTPAD_VERSION),
      buildTime("2018-09-26T14:09:27Z"),
      commitId(TESSARION_COMMIT_ID),
      mainClass("net.tessarion.launcher.Main"),
      nativeUpdateDisabled(std::string(TESSARION_NATIVE_UPDATE_DISABLED) == "ON") {}

const Config BuildConfig;
