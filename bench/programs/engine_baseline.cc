// The yardstick of the launcher's start-up benchmark: the bare engine with one browser on
// about:blank, started the way RunLauncher starts the engine (same renderhost, same log
// settings), measured from before CefInitialize to the end of the page's load.
//
// Usage: engine_baseline LOG_FILE
// Prints: start_ms=<...> rss_kb=<this process> renderer_rss_kb=<children>
#include <unistd.h>

#include <chrono>
#include <cstdio>

#include "include/cef_app.h"
#include "include/cef_browser.h"
#include "include/cef_client.h"
#include "include/cef_life_span_handler.h"
#include "include/cef_load_handler.h"
#include "support/launcher/ProcessMemory.h"

namespace {

std::chrono::steady_clock::time_point g_start;

class BlankClient : public CefClient, public CefLoadHandler, public CefLifeSpanHandler {
 public:
  CefRefPtr<CefLoadHandler> GetLoadHandler() override { return this; }
  CefRefPtr<CefLifeSpanHandler> GetLifeSpanHandler() override { return this; }

  void OnLoadEnd(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> /*frame*/,
                 int /*httpStatusCode*/) override {
    if (measured) return;
    measured = true;
    const double elapsed =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - g_start)
            .count();
    std::printf("start_ms=%.1f rss_kb=%ld renderer_rss_kb=%ld\n", elapsed,
                launchertest::ResidentKilobytes(getpid()),
                launchertest::ChildrenResidentKilobytes(getpid()));
    std::fflush(stdout);
    browser->GetHost()->CloseBrowser(true);
  }
  void OnBeforeClose(CefRefPtr<CefBrowser> /*browser*/) override { CefQuitMessageLoop(); }

 private:
  bool measured = false;
  IMPLEMENT_REFCOUNTING(BlankClient);
};

class BlankApp : public CefApp, public CefBrowserProcessHandler {
 public:
  CefRefPtr<CefBrowserProcessHandler> GetBrowserProcessHandler() override { return this; }
  void OnContextInitialized() override {
    CefWindowInfo info;
    info.width = 600;
    info.height = 600;
    CefBrowserHost::CreateBrowser(info, new BlankClient(), "about:blank", CefBrowserSettings(),
                                  nullptr);
  }

 private:
  IMPLEMENT_REFCOUNTING(BlankApp);
};

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s LOG_FILE\n", argv[0]);
    return 2;
  }
  g_start = std::chrono::steady_clock::now();
  CefSettings settings;
  settings.command_line_args_disabled = true;
  settings.log_file = argv[1];
  settings.log_severity = LOGSEVERITY_INFO;
  CefMainArgs args(argc, argv);
  if (!CefInitialize(args, settings, new BlankApp(), nullptr)) return 1;
  CefRunMessageLoop();
  CefShutdown();
  return 0;
}
