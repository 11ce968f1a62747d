#ifndef SHARED_UI_ANALYTICSREQUESTS_H_
#define SHARED_UI_ANALYTICSREQUESTS_H_

#include <memory>
#include <string>

#include "include/cef_browser.h"
#include "include/cef_values.h"

class Analytics;

// The pages' analytics calls: recording an event, the launcher heartbeat, interaction and
// opting out.
class AnalyticsRequests {
 public:
  static constexpr const char REPLY[] = "analytics_callback";

  explicit AnalyticsRequests(std::shared_ptr<Analytics> analytics);

  // UI thread. "log_analytics_event": one "analytics_callback" [token, known] to |browser|,
  // sent before this returns. The properties are never read.
  void LogAnalyticsEvent(CefRefPtr<CefBrowser> browser, int token, const std::string& name,
                         CefRefPtr<CefValue> properties);
  // UI thread. "start_heartbeat", "disable_analytics", "mark_interacted_with": no reply.
  void StartHeartbeat();
  void DisableAnalytics();
  void MarkInteractedWith();

 private:
  std::shared_ptr<Analytics> analytics;
};

#endif  // SHARED_UI_ANALYTICSREQUESTS_H_
