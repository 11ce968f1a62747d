// Events of a renderer process; every method on its render thread.
#ifndef CEF_INCLUDE_CEF_RENDER_PROCESS_HANDLER_H_
#define CEF_INCLUDE_CEF_RENDER_PROCESS_HANDLER_H_

#include "include/cef_base.h"
#include "include/cef_browser.h"
#include "include/cef_frame.h"
#include "include/cef_load_handler.h"
#include "include/cef_process_message.h"
#include "include/cef_request.h"
#include "include/cef_values.h"
#include "include/internal/cef_types_browser.h"

class CefDOMNode;
class CefV8Context;
class CefV8Exception;
class CefV8StackTrace;

class CefRenderProcessHandler : public virtual CefBase {
 public:
  typedef cef_navigation_type_t NavigationType;

  // |extra_info| is what the browser process's OnRenderProcessThreadCreated filled in.
  virtual void OnRenderThreadCreated(CefRefPtr<CefListValue> extra_info);

  // Once, before any script runs: the place to register extensions.
  virtual void OnWebKitInitialized();

  virtual void OnBrowserCreated(CefRefPtr<CefBrowser> browser);
  // Every script context of the browser has been released before this.
  virtual void OnBrowserDestroyed(CefRefPtr<CefBrowser> browser);

  virtual CefRefPtr<CefLoadHandler> GetLoadHandler();

  // Return true to cancel the navigation.
  virtual bool OnBeforeNavigation(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame,
                                  CefRefPtr<CefRequest> request, NavigationType navigation_type,
                                  bool is_redirect);

  virtual void OnContextCreated(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame,
                                CefRefPtr<CefV8Context> context);
  virtual void OnContextReleased(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame,
                                 CefRefPtr<CefV8Context> context);
  virtual void OnUncaughtException(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame,
                                   CefRefPtr<CefV8Context> context,
                                   CefRefPtr<CefV8Exception> exception,
                                   CefRefPtr<CefV8StackTrace> stackTrace);
  virtual void OnFocusedNodeChanged(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame,
                                    CefRefPtr<CefDOMNode> node);

  // Return true when the message was handled.
  virtual bool OnProcessMessageReceived(CefRefPtr<CefBrowser> browser,
                                        CefProcessId source_process,
                                        CefRefPtr<CefProcessMessage> message);
};

#endif  // CEF_INCLUDE_CEF_RENDER_PROCESS_HANDLER_H_
