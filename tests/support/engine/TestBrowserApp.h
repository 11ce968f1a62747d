// A browser-process application for engine tests: the test decides what happens when the
// context is ready and what every child's command line gets.
#ifndef TESTS_SUPPORT_ENGINE_TESTBROWSERAPP_H_
#define TESTS_SUPPORT_ENGINE_TESTBROWSERAPP_H_

#include <functional>
#include <string>

#include "include/cef_app.h"

namespace enginetest {

class TestBrowserApp : public CefApp, public CefBrowserProcessHandler {
 public:
  std::function<void()> on_context_initialized;
  std::function<void(CefRefPtr<CefCommandLine>)> on_before_child_process_launch;
  // Handed to every renderer's OnRenderThreadCreated.
  std::string extra_info_text = "extra-info";

  CefRefPtr<CefBrowserProcessHandler> GetBrowserProcessHandler() override { return this; }
  void OnRegisterCustomSchemes(CefRefPtr<CefSchemeRegistrar> registrar) override;
  void OnContextInitialized() override;
  void OnBeforeChildProcessLaunch(CefRefPtr<CefCommandLine> command_line) override;
  void OnRenderProcessThreadCreated(CefRefPtr<CefListValue> extra_info) override;

  bool scheme_registered = false;

  IMPLEMENT_REFCOUNTING(TestBrowserApp);
};

// Runs the engine in this process for one test: initialise with |app| and |settings|, run the
// message loop until something quits it or |timeout_ms| passes, shut down. False on time-out.
bool RunEngineSession(CefRefPtr<CefApp> app, const CefSettings& settings, int timeout_ms = 30000);

}  // namespace enginetest

#endif  // TESTS_SUPPORT_ENGINE_TESTBROWSERAPP_H_
