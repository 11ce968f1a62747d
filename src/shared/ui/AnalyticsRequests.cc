/*
 * Takes the pages' analytics requests to the shared Analytics object, on the UI thread. An event
 * is looked up by name first; only a known one is posted, and the outcome returns to the renderer
 * under the page's token. The heartbeat, interaction and opt-out calls pass straight through
 * without a reply.
 */
#include "shared/ui/AnalyticsRequests.h"

#include <utility>

#include "include/cef_process_message.h"
#include "include/wrapper/cef_helpers.h"
#include "shared/ui/Analytics.h"
#include "shared/ui/AnalyticsEvents.h"

namespace {

void SendReply(CefRefPtr<CefBrowser> browser, int token, bool known) {
  CefRefPtr<CefProcessMessage> reply = CefProcessMessage::Create(AnalyticsRequests::REPLY);
  CefRefPtr<CefListValue> arguments = reply->GetArgumentList();
  arguments->SetInt(0, token);
  arguments->SetBool(1, known);
  browser->SendProcessMessage(PID_RENDERER, reply);
}

}  // namespace

AnalyticsRequests::AnalyticsRequests(std::shared_ptr<Analytics> analytics)
    : analytics(std::move(analytics)) {}

void AnalyticsRequests::LogAnalyticsEvent(CefRefPtr<CefBrowser> browser, int token,
                                          const std::string& name,
                                          CefRefPtr<CefValue> properties) {
  CEF_REQUIRE_UI_THREAD();
  boost::optional<AnalyticsEvents::Event> event = AnalyticsEvents::FindEvent(name);
  if (!event) {
    // An unknown name is answered with false, so the page's entry for |token| is still released.
    SendReply(browser, token, false);
    return;
  }
  // A page may pass an array; the event then has no properties.
  CefRefPtr<CefDictionaryValue> dictionary =
      properties && properties->GetType() == VTYPE_DICTIONARY ? properties->GetDictionary()
                                                              : nullptr;
  // The callback keeps its own reference to |browser|, so the reply can be addressed whenever the
  // result arrives.
  analytics->PostEvent(*event, dictionary,
                       [browser, token](bool posted) { SendReply(browser, token, posted); });
}

void AnalyticsRequests::StartHeartbeat() {
  CEF_REQUIRE_UI_THREAD();
  analytics->StartHeartbeat();
}

void AnalyticsRequests::DisableAnalytics() {
  CEF_REQUIRE_UI_THREAD();
  analytics->Disable();
}

void AnalyticsRequests::MarkInteractedWith() {
  CEF_REQUIRE_UI_THREAD();
  analytics->MarkInteractedWith();
}
