/*
 * Identifies the platform as "osx" and works out its folders from the environment, the password
 * database and /proc/self/exe. A path given by command-line switch wins over a derived one. The
 * derived application folder starts from the executable's path, from which the bundle's inner
 * folders are stripped. Lookups that fail return a fallback string instead of throwing.
 */
#include "startpad/platform/PlatformOSX.h"

#include <pwd.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>

#include "startpad/configuration/SwitchValue.h"

namespace {

constexpr char kAlertTitle[] = "Tessarion updater";
constexpr char kAlertFileVariable[] = "TESSARION_ALERT_FILE";
constexpr size_t kPathBufferSize = 4096;

// An unset or empty HOME falls back to the user's password entry; with neither, the result is
// empty and the data root becomes "/.local/share".
std::string HomeFolder() {
  if (const char* home = std::getenv("HOME"); home && *home)
    return home;
  if (const passwd* entry = ::getpwuid(::getuid()); entry && entry->pw_dir)
    return entry->pw_dir;
  return "";
}

// The application-data root of the freedesktop layout, the Linux place of Application Support.
std::string ApplicationSupportFolder() {
  // A relative or empty value is ignored, so the data root never depends on the current directory
  // through this variable.
  if (const char* data = std::getenv("XDG_DATA_HOME"); data && data[0] == '/')
    return data;
  return HomeFolder() + "/.local/share";
}

// The running program's path as the kernel gives it; empty when it does not fit |size|.
std::string ProcessImagePath(size_t size) {
  std::string buffer(size, '\0');
  const ssize_t length = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
  // readlink cuts long paths silently and adds no terminator. A result that fills the buffer may
  // be cut, so with 4096 bytes the longest accepted path is 4095.
  if (length <= 0 || static_cast<size_t>(length) >= buffer.size())
    return "";
  buffer.resize(static_cast<size_t>(length));
  return buffer;
}

// "/a/b" gives "/a", and a path without a slash gives ".", which also covers the empty path of a
// failed lookup.
std::string ParentFolder(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? "." : path.substr(0, slash);
}

std::string LastPiece(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

std::string getOSXAppFolder() {
  return ApplicationSupportFolder() + "/tessarion";
}

// For "/x/T.app/Contents/MacOS/t" the two inner folder names match and "/x/T.app" is returned; for
// "/opt/t/run" they don't, and the result is "/opt/t".
std::string getMainBundlePath() {
  const std::string executableFolder = ParentFolder(ProcessImagePath(kPathBufferSize));
  const std::string contents = ParentFolder(executableFolder);
  if (LastPiece(executableFolder) == "MacOS" && LastPiece(contents) == "Contents")
    return ParentFolder(contents);
  return executableFolder;
}

PlatformOSX::PlatformOSX(LogFile& logFile) : PlatformCommon(logFile) {}

PlatformOSX::~PlatformOSX() = default;

std::string PlatformOSX::getPlatformName() const {
  return "osx";
}

std::string PlatformOSX::getAppDataFolder() {
  return getOSXAppFolder();
}

std::string PlatformOSX::getApplicationExecutableName(const std::vector<std::string>& arguments) {
  if (const auto given = SwitchValue(arguments, "--nativeExecutable")) {
    std::fprintf(stderr, "Found executable path: %s\n", given->c_str());
    return *given;
  }
  const std::string image = ProcessImagePath(kPathBufferSize);
  // Callers get this text instead of an empty string, so testing for emptiness does not detect the
  // failure.
  if (image.empty())
    return "This is an invalid path!";
  // realpath needs room for PATH_MAX bytes when the caller supplies the buffer. If it fails, the
  // unresolved path is still returned.
  char resolved[PATH_MAX];
  if (!::realpath(image.c_str(), resolved))
    return image;
  std::fprintf(stderr, "Claimed it found a path: %s (%s) %d\n", image.c_str(), resolved,
               static_cast<int>(kPathBufferSize));
  return resolved;
}

std::string PlatformOSX::getApplicationDir(const std::vector<std::string>& arguments) {
  if (const auto given = SwitchValue(arguments, "--nativeStartupPath"))
    return *given;
  return getMainBundlePath() + "/Contents";
}

bool PlatformOSX::is64Compatible() {
  return true;
}

void PlatformOSX::showMessageBox(std::string text, Settings&) {
  const std::string alert = std::string(kAlertTitle) + ": " + text + "\n";
  std::cerr << alert << std::flush;
  // The temporary stream closes at the end of the statement, so the alert is handed to the file
  // before the method returns; append mode keeps earlier alerts.
  if (const char* file = std::getenv(kAlertFileVariable); file && *file)
    std::ofstream(file, std::ios::binary | std::ios::app) << alert;
}

void PlatformOSX::setRunDir(const std::string& path) {
  // On failure relative paths stay relative to the folder the program was started in.
  if (::chdir(path.c_str()) != 0)
    return;
}

std::string PlatformOSX::getOSFriendlyName() {
  utsname name{};
  if (::uname(&name) != 0)
    return "OSX";
  return std::string("OSX ") + name.sysname + " " + name.release;
}

std::string PlatformOSX::getJavaExecutablePath() {
  return "bin/java";
}

// This answer makes CheckConfigurationTask install and start the library form of the launcher
// instead of the jar.
bool PlatformOSX::shouldUseJar(const Settings&) {
  return false;
}

bool PlatformOSX::isWindows() {
  return false;
}

// With a loaded manifest, this answer makes CheckConfigurationTask skip the separate Java and game
// launcher updates and queue the launcher's start even after a native update.
bool PlatformOSX::isOSX() {
  return true;
}

void PlatformOSX::setRolloutPercent(int) {}
