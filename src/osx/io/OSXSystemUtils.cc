#include "osx/io/OSXSystemUtils.h"

#include <dlfcn.h>
#include <signal.h>
#include <spawn.h>
#include <string.h>
#include <sys/utsname.h>
#include <sys/wait.h>

#include <cstdlib>
#include <optional>
#include <vector>

#include <boost/filesystem/operations.hpp>

#include "include/base/cef_logging.h"
#include "include/cef_platform_hooks.h"
#include "include/wrapper/cef_helpers.h"
#include "osx/io/PlatformIdentity.h"
#include "osx/io/SystemText.h"
#include "shared/io/Settings.h"

extern char** environ;

namespace fs = boost::filesystem;

namespace {

constexpr char kFrameAutosavePrefix[] = "TessarionLauncher_";

// The native window of |host|; null without a host or a window.
cefengine::HeadlessWindow* NativeWindow(CefRefPtr<CefBrowserHost> host) {
  if (!host) return nullptr;
  return cefengine::HeadlessWindow::FromHandle(host->GetWindowHandle());
}

// The code of the launcher framework: its address names the module (the launcher library, or
// the program this code is linked into) whose folder holds the framework's resources.
void LauncherFramework() {}

std::string ErrorText(int error) {
  char buffer[256];
  return strerror_r(error, buffer, sizeof(buffer));
}

// The file of the module that holds this code, as an absolute path. Links are not resolved:
// a bundle that links to its files still serves from its own folder.
std::optional<fs::path> OwnModulePath() {
  Dl_info info;
  if (dladdr(reinterpret_cast<void*>(&LauncherFramework), &info) == 0 || !info.dli_fname ||
      !*info.dli_fname)
    return std::nullopt;
  const fs::path module = info.dli_fname;
  if (module.is_absolute()) return module;
  // The main program is reported by the name it was started with, which the current folder
  // may no longer resolve.
  boost::system::error_code error;
  fs::path program = fs::read_symlink("/proc/self/exe", error);
  if (error) return std::nullopt;
  return program;
}

// Why the opener failed, or nothing once it exited with status 0. The path is one argument of
// the opener, never parsed by a shell.
std::optional<std::string> RunOpener(const std::string& opener, const std::string& path) {
  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attributes;
  posix_spawn_file_actions_init(&actions);
  posix_spawnattr_init(&attributes);
  // The desktop's programs get nothing of the launcher but its standard streams, and the
  // default signal handling.
  posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);
  sigset_t all;
  sigset_t none;
  sigfillset(&all);
  sigemptyset(&none);
  posix_spawnattr_setsigdefault(&attributes, &all);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);

  std::vector<char*> argv{const_cast<char*>(opener.c_str()), const_cast<char*>(path.c_str()),
                          nullptr};
  pid_t pid = 0;
  const int spawned =
      posix_spawnp(&pid, opener.c_str(), &actions, &attributes, argv.data(), environ);
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return "can't start the opener \"" + opener + "\": " + ErrorText(spawned);

  int status = 0;
  pid_t waited;
  do {
    waited = waitpid(pid, &status, 0);
  } while (waited < 0 && errno == EINTR);
  if (waited < 0) return "can't wait for the opener \"" + opener + "\": " + ErrorText(errno);
  if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return std::nullopt;
  if (WIFSIGNALED(status))
    return "the opener \"" + opener + "\" was ended by signal " + std::to_string(WTERMSIG(status));
  return "the opener \"" + opener + "\" exited with status " +
         std::to_string(WEXITSTATUS(status));
}

// Opens |path| with the desktop's opener when its status is |kind|.
bool OpenWithOpener(const fs::path& path, fs::file_type kind, const char* notFoundSuffix) {
  boost::system::error_code error;
  const fs::file_status status = fs::status(path, error);
  if (status.type() == kind) {
    const fs::path canonical = fs::canonical(path, error);
    if (error) {
      LOG(ERROR) << "Couldn't open " << path << ": " << error.message();
      return false;
    }
    if (std::optional<std::string> failure = RunOpener(Settings::openerCommand(),
                                                       canonical.string())) {
      LOG(ERROR) << "Couldn't open " << path << ": " << *failure;
      return false;
    }
    return true;
  }
  if (status.type() == fs::status_error || status.type() == fs::file_not_found) {
    LOG(ERROR) << "Couldn't open " << path << notFoundSuffix;
    return false;
  }
  LOG(ERROR) << "Couldn't open " << path << ": error " << error.value() << ": "
             << error.message();
  return false;
}

}  // namespace

std::string GetOSVersion() {
  utsname name;
  if (uname(&name) != 0) return SystemText::VersionFromRelease("");
  return SystemText::VersionFromRelease(name.release);
}

std::string GetOSArchitecture() {
  return PlatformIdentity::kArchitecture;
}

CefRefPtr<CefListValue> GetOSLanguages() {
  const std::vector<std::string> languages =
      SystemText::LanguagesFromEnvironment(std::getenv("LANGUAGE"), std::getenv("LANG"));
  CefRefPtr<CefListValue> list = CefListValue::Create();
  list->SetSize(languages.size());
  for (size_t i = 0; i < languages.size(); ++i) list->SetString(i, languages[i]);
  return list;
}

bool SystemSupportsDialogs() {
  return true;
}

bool SystemSupportsClipboard() {
  return true;
}

int GetLauncherUpdateMethod() {
  return 0;
}

bool SetClipboardText(const CefString& text) {
  return cefengine::WriteClipboardText(text.ToString());
}

bool OpenDirectory(boost::filesystem::path path) {
  return OpenWithOpener(path, fs::directory_file, ": not a directory");
}

bool OpenTextFile(boost::filesystem::path path) {
  return OpenWithOpener(path, fs::regular_file, ": not a file");
}

bool OpenURL(const std::string& url) {
  if (std::optional<std::string> failure = RunOpener(Settings::openerCommand(), url)) {
    LOG(ERROR) << "Couldn't open " << url << ": " << *failure;
    return false;
  }
  return true;
}

std::string WindowTypeToString(LauncherWindowType type) {
  switch (type) {
    case WINDOW_LAUNCHER:
      return "launcher";
    case WINDOW_LOG:
      return "log";
    case WINDOW_DEV:
      return "dev";
  }
  return "unknown";
}

void HideApplication() {
  CEF_REQUIRE_UI_THREAD();
  cefengine::SetApplicationShown(false);
}

void ShowApplication() {
  CEF_REQUIRE_UI_THREAD();
  cefengine::SetApplicationShown(true);
}

void OnWindowLoaded(CefRefPtr<CefBrowserHost> host, LauncherWindowType type) {
  CEF_REQUIRE_UI_THREAD();
  cefengine::HeadlessWindow* window = NativeWindow(host);
  if (!window) return;
  window->Center();
  window->SetFrameAutosaveName(kFrameAutosavePrefix + WindowTypeToString(type));
}

void BringWindowToFront(CefRefPtr<CefBrowserHost> host) {
  CEF_REQUIRE_UI_THREAD();
  cefengine::HeadlessWindow* window = NativeWindow(host);
  if (!window) return;
  window->MakeKeyAndOrderFront();
  cefengine::ActivateApplication();
}

void SaveWindow(CefRefPtr<CefBrowserHost> /*host*/, LauncherWindowType /*type*/) {}

void LoadWindow(CefWindowInfo& /*windowInfo*/, LauncherWindowType /*type*/) {}

std::string GetResource(boost::filesystem::path name) {
  std::optional<fs::path> module = OwnModulePath();
  if (!module || !name.has_filename()) return "";
  const fs::path resource = module->parent_path() / "Resources" / name.filename();
  boost::system::error_code error;
  if (!fs::is_regular_file(fs::status(resource, error))) return "";
  return resource.string();
}
