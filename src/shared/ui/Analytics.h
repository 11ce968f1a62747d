#ifndef SHARED_UI_ANALYTICS_H_
#define SHARED_UI_ANALYTICS_H_

#include <atomic>
#include <functional>
#include <memory>

#include <boost/asio/deadline_timer.hpp>
#include <boost/date_time/posix_time/posix_time_types.hpp>

#include "include/cef_values.h"
#include "shared/ui/AnalyticsEvents.h"

// The process's analytics state. Events go nowhere: posting acknowledges and drops them.
class Analytics {
 public:
  using Payload = std::function<CefRefPtr<CefDictionaryValue>()>;

  void PostEvent(AnalyticsEvents::Event event, CefRefPtr<CefDictionaryValue> properties,
                 std::function<void(bool)> completion);

  // Builds |payload| on a thread of its own, first after 1 ms when |immediate| (else after
  // |interval|), then every |interval| on that grid. The result cancels the repetition; it
  // may be called from any thread, any number of times.
  std::function<void()> RepeatEvent(AnalyticsEvents::Event event,
                                    boost::posix_time::time_duration interval, Payload payload,
                                    bool immediate);

  std::atomic<bool> enabled{true};

 private:
  struct Repetition;

  void EventInterval(const boost::system::error_code& error,
                     std::shared_ptr<Repetition> repetition, AnalyticsEvents::Event event,
                     boost::posix_time::time_duration interval, Payload payload);
};

#endif  // SHARED_UI_ANALYTICS_H_
