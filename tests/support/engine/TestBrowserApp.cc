/*
 * Forwards CEF's browser-process callbacks to functions a test may leave unset, and runs one
 * engine session from initialisation to shutdown on the calling thread.
 */
#include "support/engine/TestBrowserApp.h"

#include <atomic>

#include "include/wrapper/cef_closure_task.h"

namespace enginetest {

void TestBrowserApp::OnRegisterCustomSchemes(CefRefPtr<CefSchemeRegistrar> registrar) {
  scheme_registered = registrar->AddCustomScheme("testapp", true, false, false);
}

void TestBrowserApp::OnContextInitialized() {
  if (on_context_initialized) on_context_initialized();
}

void TestBrowserApp::OnBeforeChildProcessLaunch(CefRefPtr<CefCommandLine> command_line) {
  // Appended before the hook runs, so the hook sees this switch and can add its own.
  command_line->AppendSwitch("test-child-switch");
  if (on_before_child_process_launch) on_before_child_process_launch(command_line);
}

void TestBrowserApp::OnRenderProcessThreadCreated(CefRefPtr<CefListValue> extra_info) {
  extra_info->SetString(0, extra_info_text);
}

bool RunEngineSession(CefRefPtr<CefApp> app, const CefSettings& settings, int timeout_ms) {
  static char program[] = "engine_test";
  static char* argv[] = {program, nullptr};
  CefMainArgs args(1, argv);
  if (!CefInitialize(args, settings, app, nullptr)) return false;
  // Shared with the delayed task, which can still be pending when the loop quits early.
  auto timed_out = std::make_shared<std::atomic<bool>>(false);
  CefPostDelayedTask(TID_UI, std::function<void()>([timed_out] {
                       *timed_out = true;
                       CefQuitMessageLoop();
                     }),
                     timeout_ms);
  CefRunMessageLoop();
  // Reached on a time-out as well, so an engine that started is shut down before the result is
  // returned.
  CefShutdown();
  return !*timed_out;
}

}  // namespace enginetest
