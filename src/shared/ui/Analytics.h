#ifndef SHARED_UI_ANALYTICS_H_
#define SHARED_UI_ANALYTICS_H_

#include <atomic>
#include <functional>
#include <memory>
#include <string>

#include <boost/asio/deadline_timer.hpp>
#include <boost/date_time/posix_time/posix_time_types.hpp>

#include "include/cef_values.h"
#include "shared/ui/AnalyticsEvents.h"

// The process's analytics state. Events go nowhere: posting acknowledges and drops them.
// Held by std::shared_ptr: a repeating event's thread refers to the object without owning it
// and ends once the object is gone.
class Analytics : public std::enable_shared_from_this<Analytics> {
 public:
  using Payload = std::function<CefRefPtr<CefDictionaryValue>()>;

  Analytics();
  virtual ~Analytics();
  Analytics(const Analytics&) = delete;
  Analytics& operator=(const Analytics&) = delete;

  // Calls |completion|, when set, with true before returning.
  virtual void PostEvent(AnalyticsEvents::Event event, CefRefPtr<CefDictionaryValue> properties,
                         std::function<void(bool)> completion);

  // Builds |payload| on a thread of its own, first after 1 ms when |immediate| (else after
  // |interval|), then every |interval| on that grid. The result cancels the repetition; it
  // may be called from any thread, any number of times.
  std::function<void()> RepeatEvent(AnalyticsEvents::Event event,
                                    boost::posix_time::time_duration interval, Payload payload,
                                    bool immediate);

  // UI thread. Starts the one launcher heartbeat of the process; later calls do nothing.
  void StartHeartbeat();
  void MarkInteractedWith();
  // A heartbeat that runs keeps running.
  void Disable();

  // The launcher heartbeat's payload: {"interacted", "sequenceId"}; clears the interaction
  // and counts the sequence up. Runs on the heartbeat's thread.
  CefRefPtr<CefDictionaryValue> LauncherHeartbeatPayload();

  // A random version 4 UUID in its 36-character text form, one per object.
  const std::string session;

 private:
  struct Repetition;

  static void EventInterval(const boost::system::error_code& error,
                            std::weak_ptr<Analytics> owner, std::shared_ptr<Repetition> repetition,
                            AnalyticsEvents::Event event,
                            boost::posix_time::time_duration interval, Payload payload);

  int sequenceId = 0;
  std::atomic<bool> interacted{false};
  std::function<void()> stopHeartbeat;

 public:
  // Read on the game-start thread: a game heartbeat runs only while analytics is enabled.
  std::atomic<bool> enabled{true};
  std::atomic<bool> started{false};
};

#endif  // SHARED_UI_ANALYTICS_H_
