#ifndef SHARED_UI_SYSTEMINFOREQUEST_H_
#define SHARED_UI_SYSTEMINFOREQUEST_H_

#include <functional>
#include <memory>
#include <string>

#include <boost/filesystem/path.hpp>
#include <boost/optional.hpp>

#include "include/cef_browser.h"
#include "include/cef_values.h"
#include "shared/ui/JavaInstallation.h"

class Analytics;

// "get_system_info": what the pages run on, the analytics state, the versions and the service
// addresses; and, once, the launch configuration named on the command line.
class SystemInfoRequest {
 public:
  static constexpr const char REPLY[] = "system_info_callback";
  // The services the pages talk to. The manifest is the start-up's update decision, so it is
  // fetched over https like every other address here.
  static constexpr const char SESSION_URL[] = "https://sessionserver.tessarion.net";
  static constexpr const char AUTH_URL[] = "https://authserver.tessarion.net";
  static constexpr const char API_URL[] = "https://api.tessarion.net";
  static constexpr const char META_URL[] = "https://meta.tessarion.net/ts";
  static constexpr const char MANIFEST_URL[] = "https://meta.tessarion.net/ts/launcher.json";

  // |takeLaunchConfig| gives the launch configuration still to be delivered and forgets it
  // (ClientHandler's launchConfig).
  SystemInfoRequest(boost::filesystem::path workDir,
                    boost::optional<boost::filesystem::path> lockDir,
                    boost::optional<JavaInstallation> javaInstallation,
                    std::shared_ptr<Analytics> analytics,
                    std::function<boost::optional<std::string>()> takeLaunchConfig);

  // UI thread. One "system_info_callback" [token, information] to |browser|.
  void GetSystemInfo(CefRefPtr<CefBrowser> browser, int token);

  // UI thread. The information dictionary of one reply.
  CefRefPtr<CefDictionaryValue> Describe();

 private:
  CefRefPtr<CefDictionaryValue> DescribeSystem();
  CefRefPtr<CefDictionaryValue> DescribeAnalytics() const;
  static CefRefPtr<CefDictionaryValue> DescribeVersions();

  const boost::filesystem::path workDir;
  const boost::optional<boost::filesystem::path> lockDir;
  const boost::optional<JavaInstallation> javaInstallation;
  const std::shared_ptr<Analytics> analytics;
  std::function<boost::optional<std::string>()> takeLaunchConfig;
};

#endif  // SHARED_UI_SYSTEMINFOREQUEST_H_
