/*
 * Downloads the manifest and weighs it against what `Settings` measured on this machine, to tell
 * which installed parts need replacing. The constructor does the network work: it fetches the text
 * and passes it to `JsonParser`, which fills in the fields, and `loaded` stays false when the
 * download fails. The update questions then compare those fields, or hashes from the build
 * configuration, with the hashes and the runtime version in the settings. They only answer and
 * log; the updating itself is left to the caller.
 */
#include "startpad/configuration/LauncherConfiguration.h"

#include <algorithm>
#include <cctype>
#include <ostream>

#include <boost/algorithm/string/predicate.hpp>

#include "startpad/configuration/Config.h"
#include "startpad/configuration/JsonParser.h"
#include "startpad/configuration/ManifestUrl.h"
#include "startpad/configuration/Settings.h"
#include "startpad/files/File.h"
#include "startpad/files/LogFile.h"
#include "startpad/http/HTTPRequest.h"
#include "startpad/platform/Platform.h"

namespace {

// With no runtime installed `canRunWithoutConfig` is false, so a failed fetch leaves no way to
// start and earns more tries.
constexpr int kTriesWithoutRuntime = 3;

// Either letter case passes. The lambda takes an unsigned char because `isxdigit` is undefined for
// negative values.
bool IsSha1Digest(const std::string& text) {
  return text.size() == 40 && std::all_of(text.begin(), text.end(), [](unsigned char c) {
           return std::isxdigit(c) != 0;
         });
}

// Hexadecimal digests may differ in letter case, so "AB12" equals "ab12". Two empty strings would
// match as well, which is why callers rule out an empty expected digest first.
bool SameDigest(const std::string& a, const std::string& b) {
  return boost::iequals(a, b);
}

bool IsSuccessStatus(int32_t status) {
  return status >= 200 && status <= 299;
}

}  // namespace

LauncherConfiguration::LauncherConfiguration(Platform* platform, Settings& settings, LogFile& log)
    : loaded(false), log(log), settings(settings), platform(platform) {
  log << "LauncherConfiguration from: " << settings.manifestUrl << std::endl;
  const std::string text = fetchManifest();
  if (text.empty()) {
    log << "Failed to download config file" << std::endl;
    return;
  }
  // The parser writes into this object while its constructor is still running; that works because
  // all members are initialised by now.
  loaded = JsonParser::parseLauncherConfiguration(text, *this, settings, *platform);
}

LauncherConfiguration::~LauncherConfiguration() = default;

std::string LauncherConfiguration::fetchManifest() {
  // Checked before the request is built, so a refused URL causes no network traffic.
  if (!ManifestUrl::isAllowed(settings.manifestUrl)) {
    log << "Refused manifest URL: only https, or http on this machine" << std::endl;
    return "";
  }
  HTTPRequest request(settings.manifestUrl);
  request.setNumberOfDownloadTries(settings.latestJava.empty() ? kTriesWithoutRuntime : 1);
  request.send();
  if (request.state != FINISHED)
    return "";
  // A finished transfer may still carry an error page: a 404 has a body too, and it must not reach
  // the parser as if it were the manifest.
  if (!IsSuccessStatus(request.status)) {
    log << "Manifest request answered with HTTP status " << request.status << std::endl;
    return "";
  }
  return request.response.str();
}

// The order of the checks sets their priority: the build flag beats even "--repair", and a forced
// update goes ahead without looking at the manifest's hash.
bool LauncherConfiguration::shouldUpdateNativeLauncher() {
  if (BuildConfig.nativeUpdateDisabled) {
    log << "Native update ignored because of build configuration." << std::endl;
    return false;
  }
  if (settings.updateMode >= 2) {
    log << "Native update forced" << std::endl;
    return true;
  }
  if (settings.updateMode == 0) {
    log << "Native update ignored because of command line options or previous update failure."
        << std::endl;
    return false;
  }
  // Updating against a hash nobody can match would hand over to the updater on every start.
  if (!IsSha1Digest(appHash)) {
    log << "Native launcher hash unknown, no native update" << std::endl;
    return false;
  }
  // The settings' hash is empty when the executable could not be read; that never equals 40
  // digits, so an update follows.
  if (SameDigest(settings.appHash, appHash)) {
    log << "Native launcher is current" << std::endl;
    return false;
  }
  log << "Native update needed" << std::endl;
  return true;
}

// Two reasons lead to an update: the manifest names another version, or the installed version's
// executable is gone. The second is looked at only when the first does not hold.
bool LauncherConfiguration::shouldUpdateJavaRuntime() {
  if (platform->isOSX())
    return false;
  // Versions are compared as plain text, not by order: with "17.0.1" installed, a manifest naming
  // "17.0.0" asks for an update just as "17.0.2" does. A manifest without a version never counts
  // as different.
  const bool differs = !jreVersion.empty() && jreVersion != settings.latestJava;
  if (!differs) {
    const File executable(File(platform->getJavaDir(settings.x64, "."), settings.latestJava),
                          platform->getJavaExecutablePath());
    if (!executable.isFile()) {
      log << "Missing file " << executable.path << std::endl;
      return true;
    }
    return false;
  }
  log << "We need to update the java runtime!" << std::endl;
  log << "Java version: \"" << jreVersion << "\"" << std::endl;
  log << "Current Java version: \"" << settings.latestJava << "\"" << std::endl;
  return true;
}

// The jar is judged by the manifest's digest, the library by one built into the startpad, so the
// library check does not depend on a loaded manifest.
bool LauncherConfiguration::shouldUpdateJavaLauncher() {
  if (platform->shouldUseJar(settings)) {
    return shouldUpdateInstalledFile(
        File(settings.launcherDir, settings.jarName).path, jarSha1, settings.jarHash,
        "We need to extract the launcher jar, it doesn't exist!",
        "Launcher jar exists, but I don't know if it's up to date. It has a hash of ",
        "Launcher jar is up to date with hash ", "Launcher jar is outdated, should be ");
  }
  return shouldUpdateInstalledFile(
      File(settings.launcherDir, "launcher.dll").path, BuildConfig.libraryHash,
      settings.libraryHash, "We need to extract the launcher library, it doesn't exist!",
      "Launcher library exists, but I don't know if it's up to date. It has a hash of ",
      "Launcher library is up to date with hash ", "Launcher library is outdated, should be ");
}

// Presence is tested on disk now, while |actual| is a digest the caller already holds; the file is
// not hashed here. Without an expected digest the file cannot be confirmed and counts as outdated.
bool LauncherConfiguration::shouldUpdateInstalledFile(const std::string& path,
                                                      const std::string& expected,
                                                      const std::string& actual,
                                                      const char* missingText,
                                                      const char* unknownText,
                                                      const char* currentText,
                                                      const char* outdatedText) {
  if (!File(path).isFile()) {
    log << missingText << std::endl;
    return true;
  }
  if (expected.empty()) {
    log << unknownText << actual << std::endl;
    return true;
  }
  if (SameDigest(actual, expected)) {
    log << currentText << actual << std::endl;
    return false;
  }
  log << outdatedText << expected << " but is " << actual << std::endl;
  return true;
}

// A non-empty `jarHash` shows that a readable jar was found when it was hashed. Where the jar is
// not used, an installed runtime is enough.
bool LauncherConfiguration::canRunWithoutConfig() {
  return !settings.latestJava.empty() &&
         (!platform->shouldUseJar(settings) || !settings.jarHash.empty());
}

// When the native launcher needs an update, the runtime is neither checked nor logged. The
// launcher jar or library has no part in this answer.
bool LauncherConfiguration::needsUpdate() {
  return shouldUpdateNativeLauncher() || shouldUpdateJavaRuntime();
}
