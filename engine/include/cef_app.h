// Start, loop and end of the engine in every process, and the application object.
#ifndef CEF_INCLUDE_CEF_APP_H_
#define CEF_INCLUDE_CEF_APP_H_

#include "include/cef_base.h"
#include "include/cef_browser_process_handler.h"
#include "include/cef_command_line.h"
#include "include/cef_render_process_handler.h"
#include "include/cef_resource_bundle_handler.h"
#include "include/cef_scheme.h"
#include "include/internal/cef_types_wrappers.h"

class CefApp : public virtual CefBase {
 public:
  // |process_type| is empty in the browser process.
  virtual void OnBeforeCommandLineProcessing(const CefString& /*process_type*/,
                                             CefRefPtr<CefCommandLine> /*command_line*/) {}
  // Called in every process, before anything else of the engine runs there.
  virtual void OnRegisterCustomSchemes(CefRefPtr<CefSchemeRegistrar> /*registrar*/) {}
  virtual CefRefPtr<CefResourceBundleHandler> GetResourceBundleHandler() { return nullptr; }
  virtual CefRefPtr<CefBrowserProcessHandler> GetBrowserProcessHandler() { return nullptr; }
  virtual CefRefPtr<CefRenderProcessHandler> GetRenderProcessHandler() { return nullptr; }
};

// Returns -1 in the browser process (no "type" switch). In a child process it runs the
// child to its end and returns its exit code.
int CefExecuteProcess(const CefMainArgs& args, CefRefPtr<CefApp> application,
                      void* windows_sandbox_info);

// Browser process, on its main thread, which becomes the UI thread.
bool CefInitialize(const CefMainArgs& args, const CefSettings& settings,
                   CefRefPtr<CefApp> application, void* windows_sandbox_info);

// Ends every browser still open, stops the children and the engine threads.
void CefShutdown();

// Runs the UI thread until CefQuitMessageLoop; OnContextInitialized runs inside it.
void CefRunMessageLoop();

// Any thread. Before the loop runs it makes the loop return at once; once the loop has ended
// a further call does nothing.
void CefQuitMessageLoop();

#endif  // CEF_INCLUDE_CEF_APP_H_
