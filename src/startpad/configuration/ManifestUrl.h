#ifndef STARTPAD_CONFIGURATION_MANIFESTURL_H_
#define STARTPAD_CONFIGURATION_MANIFESTURL_H_

#include <string>

// Where the manifest comes from. Tests and the demo point it at a loopback server through
// $TESSARION_MANIFEST_URL; the manifest decides what runs, so it is fetched over https, or over
// plain http from this machine only.
class ManifestUrl {
 public:
  // $TESSARION_MANIFEST_URL when set and not empty, else |shipped|.
  static std::string fromEnvironment(const std::string& shipped);
  // An https URL with a host, or an http URL whose host is a loopback address.
  static bool isAllowed(const std::string& url);
};

#endif  // STARTPAD_CONFIGURATION_MANIFESTURL_H_
