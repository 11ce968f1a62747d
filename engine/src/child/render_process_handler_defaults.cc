// The engine's default answers of a renderer's handler, out of line so that the script types
// they name need not be complete where the handler is declared.
#include "include/cef_render_process_handler.h"

void CefRenderProcessHandler::OnRenderThreadCreated(CefRefPtr<CefListValue> /*extra_info*/) {}

void CefRenderProcessHandler::OnWebKitInitialized() {}

void CefRenderProcessHandler::OnBrowserCreated(CefRefPtr<CefBrowser> /*browser*/) {}

void CefRenderProcessHandler::OnBrowserDestroyed(CefRefPtr<CefBrowser> /*browser*/) {}

CefRefPtr<CefLoadHandler> CefRenderProcessHandler::GetLoadHandler() { return nullptr; }

bool CefRenderProcessHandler::OnBeforeNavigation(CefRefPtr<CefBrowser> /*browser*/,
                                                 CefRefPtr<CefFrame> /*frame*/,
                                                 CefRefPtr<CefRequest> /*request*/,
                                                 NavigationType /*navigation_type*/,
                                                 bool /*is_redirect*/) {
  return false;
}

void CefRenderProcessHandler::OnContextCreated(CefRefPtr<CefBrowser> /*browser*/,
                                               CefRefPtr<CefFrame> /*frame*/,
                                               CefRefPtr<CefV8Context> /*context*/) {}

void CefRenderProcessHandler::OnContextReleased(CefRefPtr<CefBrowser> /*browser*/,
                                                CefRefPtr<CefFrame> /*frame*/,
                                                CefRefPtr<CefV8Context> /*context*/) {}

void CefRenderProcessHandler::OnUncaughtException(CefRefPtr<CefBrowser> /*browser*/,
                                                  CefRefPtr<CefFrame> /*frame*/,
                                                  CefRefPtr<CefV8Context> /*context*/,
                                                  CefRefPtr<CefV8Exception> /*exception*/,
                                                  CefRefPtr<CefV8StackTrace> /*stackTrace*/) {}

void CefRenderProcessHandler::OnFocusedNodeChanged(CefRefPtr<CefBrowser> /*browser*/,
                                                   CefRefPtr<CefFrame> /*frame*/,
                                                   CefRefPtr<CefDOMNode> /*node*/) {}

bool CefRenderProcessHandler::OnProcessMessageReceived(CefRefPtr<CefBrowser> /*browser*/,
                                                       CefProcessId /*source_process*/,
                                                       CefRefPtr<CefProcessMessage> /*message*/) {
  return false;
}
