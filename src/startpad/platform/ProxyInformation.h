#ifndef STARTPAD_PLATFORM_PROXYINFORMATION_H_
#define STARTPAD_PLATFORM_PROXYINFORMATION_H_

#include <string>

// The system's proxy facts as the startpad logs them and hands them to a Java launcher. Nothing
// on this platform fills them, so they stay empty.
struct ProxyInformation {
  std::string autoConfigUrl;
  std::string manualProxy;
  std::string bypassList;
  std::string host;
  std::string port;

  static ProxyInformation instance;
};

#endif  // STARTPAD_PLATFORM_PROXYINFORMATION_H_
