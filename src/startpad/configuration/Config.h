#ifndef STARTPAD_CONFIGURATION_CONFIG_H_
#define STARTPAD_CONFIGURATION_CONFIG_H_

#include <string>

// The constants this startpad was built with.
class Config {
 public:
  Config();

  std::string manifestUrl;
  std::string versionName;
  std::string buildTime;
  // 40 lowercase hexadecimal digits.
  std::string commitId;
  std::string mainClass;
  // The expected digest of the launcher library of the Windows update path; none here.
  std::string libraryHash;
  bool nativeUpdateDisabled;
};

extern const Config BuildConfig;

#endif  // STARTPAD_CONFIGURATION_CONFIG_H_
