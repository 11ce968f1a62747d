// Events of the browser process.
#ifndef CEF_INCLUDE_CEF_BROWSER_PROCESS_HANDLER_H_
#define CEF_INCLUDE_CEF_BROWSER_PROCESS_HANDLER_H_

#include "include/cef_base.h"
#include "include/cef_command_line.h"
#include "include/cef_print_handler.h"
#include "include/cef_values.h"

class CefBrowserProcessHandler : public virtual CefBase {
 public:
  // UI thread, inside CefRunMessageLoop, once the engine is ready for browsers.
  virtual void OnContextInitialized() {}

  // Before every child process starts; switches added here reach the child.
  virtual void OnBeforeChildProcessLaunch(CefRefPtr<CefCommandLine> /*command_line*/) {}

  // Before a renderer starts; |extra_info| reaches its CefRenderProcessHandler::
  // OnRenderThreadCreated.
  virtual void OnRenderProcessThreadCreated(CefRefPtr<CefListValue> /*extra_info*/) {}

  virtual CefRefPtr<CefPrintHandler> GetPrintHandler() { return nullptr; }

  // Only with an external message pump, which the engine does not offer.
  virtual void OnScheduleMessagePumpWork(int64 /*delay_ms*/) {}
};

#endif  // CEF_INCLUDE_CEF_BROWSER_PROCESS_HANDLER_H_
