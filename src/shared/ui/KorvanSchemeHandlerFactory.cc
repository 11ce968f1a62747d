/*
 * Looks up the client handler anew on each request instead of holding one, and passes browser,
 * frame and request on to it unchanged.
 */
#include "shared/ui/KorvanSchemeHandlerFactory.h"

#include "include/wrapper/cef_helpers.h"
#include "shared/ui/ClientHandler.h"

CefRefPtr<CefResourceHandler> KorvanSchemeHandlerFactory::Create(
    CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame, const CefString& /*scheme_name*/,
    CefRefPtr<CefRequest> request) {
  CEF_REQUIRE_IO_THREAD();
  ClientHandler* handler = ClientHandler::GetInstance();
  if (!handler) return nullptr;
  return handler->GetResourceHandler(browser, frame, request);
}
