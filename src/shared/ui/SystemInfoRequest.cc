/*
 * Builds the answer to a page's request for system facts and sends it to the renderer.
 * GetSystemInfo wraps the dictionary from Describe in a process message, and Describe nests the
 * results of three helpers under "os", "analytics" and "version". The paths and the Java
 * installation are fixed at construction, while the analytics state, the update method and the
 * launch configuration are read anew for each reply. Optional facts are left out of the
 * dictionaries when absent, so a page must test for a key before using it.
 */
#include "shared/ui/SystemInfoRequest.h"

#include <utility>

#include "include/cef_process_message.h"
#include "include/wrapper/cef_helpers.h"
#include "osx/io/OSXSystemUtils.h"
#include "shared/ui/Analytics.h"
#include "shared/ui/VersionInfo.h"

SystemInfoRequest::SystemInfoRequest(boost::filesystem::path workDir,
                                     boost::optional<boost::filesystem::path> lockDir,
                                     boost::optional<JavaInstallation> javaInstallation,
                                     std::shared_ptr<Analytics> analytics,
                                     std::function<boost::optional<std::string>()> takeLaunchConfig)
    : workDir(std::move(workDir)),
      lockDir(std::move(lockDir)),
      javaInstallation(std::move(javaInstallation)),
      analytics(std::move(analytics)),
      takeLaunchConfig(std::move(takeLaunchConfig)) {}

void SystemInfoRequest::GetSystemInfo(CefRefPtr<CefBrowser> browser, int token) {
  CEF_REQUIRE_UI_THREAD();
  CefRefPtr<CefProcessMessage> reply = CefProcessMessage::Create(REPLY);
  CefRefPtr<CefListValue> arguments = reply->GetArgumentList();
  // The token goes back unchanged in slot 0, so the page can match this reply to its request; the
  // renderer has to read the two slots in this order.
  arguments->SetInt(0, token);
  arguments->SetDictionary(1, Describe());
  browser->SendProcessMessage(PID_RENDERER, reply);
}

// Not a pure read: through DescribeSystem each call takes the pending launch configuration, so a
// call whose result is thrown away loses it for the page.
CefRefPtr<CefDictionaryValue> SystemInfoRequest::Describe() {
  CefRefPtr<CefDictionaryValue> info = CefDictionaryValue::Create();
  info->SetDictionary("os", DescribeSystem());
  info->SetDictionary("analytics", DescribeAnalytics());
  info->SetDictionary("version", DescribeVersions());
  return info;
}

CefRefPtr<CefDictionaryValue> SystemInfoRequest::DescribeSystem() {
  CefRefPtr<CefDictionaryValue> os = CefDictionaryValue::Create();
  os->SetString("name", "osx");
  os->SetString("version", GetOSVersion());
  os->SetString("arch", GetOSArchitecture());
  os->SetList("languages", GetOSLanguages());
  os->SetString("workDir", workDir.string());
  // Delivered once: a page loaded later must not select the configuration again.
  if (boost::optional<std::string> launchConfig = takeLaunchConfig ? takeLaunchConfig()
                                                                   : boost::none) {
    // An empty takeLaunchConfig counts as nothing to deliver, because calling an empty
    // std::function throws.
    os->SetString("selectConfiguration", *launchConfig);
  }
  // Any answer other than 0 or 1 adds no "updateMethod" key at all.
  switch (GetLauncherUpdateMethod()) {
    case 0:
      os->SetString("updateMethod", "restart");
      break;
    case 1:
      os->SetString("updateMethod", "manual");
      break;
    default:
      break;
  }
  if (lockDir) os->SetString("lockDir", lockDir->string());
  if (javaInstallation) os->SetDictionary("java", javaInstallation->Serialiaze());
  CefRefPtr<CefDictionaryValue> capabilities = CefDictionaryValue::Create();
  capabilities->SetBool("clipboard", SystemSupportsClipboard());
  capabilities->SetBool("fileDialogs", SystemSupportsDialogs());
  os->SetDictionary("capabilities", capabilities);
  return os;
}

// Reads the shared Analytics object at the time of the reply, so two replies can differ; the
// constructor must therefore be given a non-null pointer.
CefRefPtr<CefDictionaryValue> SystemInfoRequest::DescribeAnalytics() const {
  CefRefPtr<CefDictionaryValue> state = CefDictionaryValue::Create();
  state->SetBool("started", analytics->started);
  state->SetBool("enabled", analytics->enabled);
  state->SetString("session", analytics->session);
  return state;
}

CefRefPtr<CefDictionaryValue> SystemInfoRequest::DescribeVersions() {
  CefRefPtr<CefDictionaryValue> version = CefDictionaryValue::Create();
  version->SetDictionary("launcher", VersionInfo::GetLauncher().Serialize());
  // The bootstrap record is optional, so "bootstrap" appears only after SetBootstrap has run,
  // whereas "launcher" is present in every reply.
  if (boost::optional<VersionInfo> bootstrap = VersionInfo::GetBootstrap()) {
    version->SetDictionary("bootstrap", bootstrap->Serialize());
  }
  version->SetString("sessionUrl", SESSION_URL);
  version->SetString("authUrl", AUTH_URL);
  version->SetString("apiUrl", API_URL);
  version->SetString("metaUrl", META_URL);
  version->SetBool("debug", false);
  version->SetString("manifestUrl", MANIFEST_URL);
  return version;
}
