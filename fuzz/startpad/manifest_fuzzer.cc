// The manifest comes from the network (a proxy, a captive portal or a broken server may answer
// anything): whatever the text, the startpad reads it into its configuration and answers its
// update questions, never a crash.
//
// Input: the manifest's text, read once for a 64-bit and once for a 32-bit machine.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <boost/filesystem.hpp>

#include "startpad/configuration/JsonParser.h"
#include "startpad/configuration/LauncherConfiguration.h"
#include "startpad/configuration/Settings.h"
#include "startpad/files/LogFile.h"
#include "startpad/platform/PlatformOSX.h"

namespace fs = boost::filesystem;

namespace {

// Plain http to another machine: refused, so no configuration ever fetches anything.
constexpr char kRefusedUrl[] = "http://manifest.invalid/ts/launcher.json";

fs::path g_sandbox;

// A startpad in a bundle of its own below the sandbox, with its data folder there too.
struct Harness {
  Harness()
      : log((g_sandbox / "nativelog.txt").string(), false, true), platform(log) {
    const fs::path contents = g_sandbox / "Tessarion.app" / "Contents";
    fs::create_directories(contents / "MacOS");
    const fs::path executable = contents / "MacOS" / "startpad";
    std::ofstream(executable.string()) << "stand-in executable";
    arguments = {executable.string(), "--nativeStartupPath", contents.string(),
                 "--nativeExecutable", executable.string()};
    settings = std::make_unique<Settings>(&platform, arguments);
    settings->manifestUrl = kRefusedUrl;
  }

  LogFile log;
  PlatformOSX platform;
  std::vector<std::string> arguments;
  std::unique_ptr<Settings> settings;
};

Harness* g_harness = nullptr;

void ReadAndDecide(const std::string& text, bool x64) {
  Harness& h = *g_harness;
  h.settings->x64 = x64;
  LauncherConfiguration configuration(&h.platform, *h.settings, h.log);
  configuration.loaded =
      JsonParser::parseLauncherConfiguration(text, configuration, *h.settings, h.platform);
  if (!configuration.loaded) return;
  configuration.needsUpdate();
  configuration.shouldUpdateNativeLauncher();
  configuration.shouldUpdateJavaRuntime();
  configuration.shouldUpdateJavaLauncher();
  configuration.canRunWithoutConfig();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  g_sandbox = fs::temp_directory_path() / fs::unique_path("manifest-fuzz-%%%%-%%%%");
  fs::create_directories(g_sandbox / "data");
  setenv("XDG_DATA_HOME", (g_sandbox / "data").c_str(), 1);
  std::atexit([] {
    boost::system::error_code ignored;
    fs::remove_all(g_sandbox, ignored);
  });
  // The platform makes the bundle's folder the working directory; libFuzzer's paths given
  // relative to the caller's must still hold.
  const fs::path caller = fs::current_path();
  g_harness = new Harness();
  fs::current_path(caller);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  ReadAndDecide(text, true);
  ReadAndDecide(text, false);
  return 0;
}
