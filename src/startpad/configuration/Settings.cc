/*
 * Gathers the startpad's paths, hashes, update mode and messages in one pass through the
 * constructor. The steps depend on each other: switches are read first, then the application
 * directory becomes the working directory, then the folders are settled and created, and only then
 * are the files in them hashed. An unusable work directory does not stop construction; its message
 * waits in `startDirError` until `checkValidStartDirectory` shows it.
 */
#include "startpad/configuration/Settings.h"

#include "startpad/configuration/Config.h"
#include "startpad/configuration/ManifestUrl.h"
#include "startpad/configuration/SwitchValue.h"
#include "startpad/platform/Platform.h"

namespace {

constexpr char kGamePlaceholder[] = "<game>";
constexpr char kGameName[] = "Tessarion";

}  // namespace

Settings::Settings(Platform* platform, std::vector<std::string>& arguments)
    : version(BuildConfig.versionName),
      executable(platform->getApplicationExecutableName(arguments)),
      updaterPath("tools/Patchrunner.exe"),
      jarName("launcher.jar"),
      launcherDir("."),
      tmpDir("."),
      workDir("."),
      lockDir(""),
      x64(false),
      updateMode(1),
      arguments(arguments) {
  // Switches are read before the version is appended, so a value switch at the end never
  // takes the appended switch as its value.
  readSwitches();
  // This goes into the caller's own vector, and `getJavaArguments` later passes the pair on with
  // the other switches.
  arguments.push_back("--nativeLauncherVersion");
  arguments.push_back(version);

  appDir = platform->getApplicationDir(arguments);
  platform->setRunDir(appDir);
  workDir = File(getStartDirPath(appDir, startDirError, arguments, platform));
  // Needs `workDir` settled first, because on macOS the launcher lives there.
  launcherDir = File(getLaucherPath(appDir, workDir.path, platform));
  // "." is the initial value and means that no "--tmpDir" was given.
  if (tmpDir.path == "." || tmpDir.path.empty())
    tmpDir = File(File(appDir), "tmp");
  // After a failed "--workDir" the path is empty; `mkDirs` then just returns false and creates
  // nothing.
  for (const File* folder : {&tmpDir, &workDir, &launcherDir}) {
    if (!folder->exist())
      folder->mkDirs();
  }

  // Hashes are empty for files that are missing or unreadable, which the update checks rely on.
  appHash = executable.getSHA1();
  x64 = platform->is64Compatible();
  // Depends on `x64`, set just before.
  latestJava = platform->getLatestJava(x64, "");
  manifestUrl = ManifestUrl::fromEnvironment(BuildConfig.manifestUrl);
  mainClass = BuildConfig.mainClass;
  libraryHash = File(launcherDir, "launcher.dll").getSHA1();
  jarHash = File(launcherDir, jarName).getSHA1();
  setMessages();
}

Settings::~Settings() = default;

// Value elements need no skipping, since they cannot start with "--" and so match no branch. Of
// several "--tmpDir" or "--lockDir" values the last one wins.
void Settings::readSwitches() {
  for (size_t i = 0; i < arguments.size(); ++i) {
    const std::string& element = arguments[i];
    // In "--tmpDir --repair" the first switch has no value and is ignored, while the second is
    // still read on the next round.
    const bool hasValue = i + 1 < arguments.size() && !IsSwitch(arguments[i + 1]);
    if (element == "--workDir" && hasValue) {
      // The resolved path is written back into the arguments, so `getStartDirPath` and the Java
      // side see it. This has to happen before the working directory changes, or a relative path
      // would be resolved against the application directory.
      arguments[i + 1] = File(arguments[i + 1]).createDirectoryAndGetFullPath();
    } else if (element == "--tmpDir" && hasValue) {
      tmpDir = File(arguments[i + 1]);
    } else if (element == "--lockDir" && hasValue) {
      lockDir = File(arguments[i + 1]);
    } else if (element == "--skipUpdate") {
      updateMode = 0;
    } else if (element == "--repair" && updateMode != 0) {
      updateMode = 2;
    }
  }
}

void Settings::setMessages() {
  downloadGameMessage = getStringFromGame("Unable to download <game>. Please try again later.");
  downloadNativeLauncherMessage =
      getStringFromGame("Unable to download the <game> Native Launcher");
  downloadGameLauncherMessage = getStringFromGame("Unable to update the <game> Game Launcher");
  downloadRuntimeMessage = getStringFromGame("Unable to download the <game> Runtime Environment");
  updateNativeLauncherMessage = getStringFromGame("Unable to update the <game> Native Launcher");
  updateGameLauncherMessage = getStringFromGame("Unable to update the <game> Game Launcher");
  updateRuntimeMessage = getStringFromGame("Unable to update the <game> Runtime Environment");
  startRuntimeMessage = getStringFromGame(
      "Unable to start the <game> Runtime Environment. This is most likely caused by a "
      "corruption. Please try to reinstall <game>.");
  notWritableMessage = getStringFromGame(
      "Unable to start <game>, if you are running from a dmg, please drag to Applications and "
      "try again");
  launcherTitle = getStringFromGame("<game> Launcher");
}

std::string Settings::getStartDirPath(std::string&, std::string& error,
                                      const std::vector<std::string>& arguments,
                                      Platform* platform) {
  const auto given = SwitchValue(arguments, "--workDir");
  if (!given)
    return platform->getAppDataFolder();
  // A file in that place is refused, while a missing folder is created. The platform's default
  // folder above is returned without this test.
  const File folder(*given);
  if (folder.isFile() || !folder.mkDirs()) {
    error = "Cannot start Tessarion in \"" + *given + "\": the specified path is not a valid directory.";
    return "";
  }
  return *given;
}

std::string Settings::getLaucherPath(std::string& appDir, std::string workDir,
                                     Platform* platform) {
  if (platform->isOSX())
    return workDir;
  return appDir + "/game";
}

std::string Settings::getStringFromGame(const std::string& text) {
  return replaceString(text, kGamePlaceholder, kGameName);
}

std::string Settings::replaceString(std::string text, const std::string& pattern,
                                    const std::string& replacement) {
  // An empty pattern is found at every position, so the loop would not end.
  if (pattern.empty())
    return text;
  // Searching on behind the inserted text keeps a replacement that contains the pattern from being
  // replaced again. With "a" to "aa", "aba" becomes "aaba", the search resumes at 2, and the
  // result is "aabaa".
  for (size_t at = text.find(pattern); at != std::string::npos;
       at = text.find(pattern, at + replacement.size())) {
    text.replace(at, pattern.size(), replacement);
  }
  return text;
}

std::vector<std::string> Settings::getJavaArguments() const {
  std::vector<std::string> copied;
  bool copying = false;
  for (const std::string& element : arguments) {
    // Once set, the flag stays set, so values after a switch are copied too. A dropped switch also
    // sets it: "startpad x --repair --workDir /w" gives "--workDir /w".
    copying = copying || (element.size() >= 2 && IsSwitch(element));
    if (copying && element != "--repair" && element != "--skipUpdate")
      copied.push_back(element);
  }
  return copied;
}

bool Settings::checkValidStartDirectory(Platform* platform) {
  if (startDirError.empty())
    return true;
  platform->showMessageBox(startDirError, *this);
  return false;
}
