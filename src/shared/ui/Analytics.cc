#include "shared/ui/Analytics.h"

#include <thread>

#include <boost/asio/io_service.hpp>
#include <boost/asio/post.hpp>
#include <boost/uuid/random_generator.hpp>
#include <boost/uuid/uuid_io.hpp>

#include "shared/io/Settings.h"

namespace {

std::string NewSession() {
  return boost::uuids::to_string(boost::uuids::random_generator()());
}

}  // namespace

// The loop and its timer live as long as the canceller or a pending handler holds them, so
// cancelling after the loop ended is harmless.
struct Analytics::Repetition {
  boost::asio::io_service loop;
  boost::asio::deadline_timer timer{loop};
  // Read by the handler before each payload, so no payload starts once the canceller returned,
  // even when the timer fired just before the cancel reached the loop.
  std::atomic<bool> cancelled{false};
};

Analytics::Analytics() : session(NewSession()) {}

Analytics::~Analytics() = default;

void Analytics::PostEvent(AnalyticsEvents::Event /*event*/,
                          CefRefPtr<CefDictionaryValue> /*properties*/,
                          std::function<void(bool)> completion) {
  if (completion) completion(true);
}

std::function<void()> Analytics::RepeatEvent(AnalyticsEvents::Event event,
                                             boost::posix_time::time_duration interval,
                                             Payload payload, bool immediate) {
  auto repetition = std::make_shared<Repetition>();
  repetition->timer.expires_from_now(immediate ? boost::posix_time::milliseconds(1) : interval);
  std::weak_ptr<Analytics> owner = weak_from_this();
  repetition->timer.async_wait(
      [owner, repetition, event, interval, payload](const boost::system::error_code& error) {
        EventInterval(error, owner, repetition, event, interval, payload);
      });
  std::thread([repetition] { repetition->loop.run(); }).detach();

  return [repetition] {
    if (repetition->cancelled.exchange(true)) return;
    // The timer belongs to the loop's thread; the cancel is handed to it there. Once that
    // thread has ended the cancel stays queued, so it must not keep the repetition alive.
    std::weak_ptr<Repetition> weak = repetition;
    boost::asio::post(repetition->loop, [weak] {
      if (std::shared_ptr<Repetition> alive = weak.lock()) alive->timer.cancel();
    });
  };
}

void Analytics::EventInterval(const boost::system::error_code& error,
                              std::weak_ptr<Analytics> owner,
                              std::shared_ptr<Repetition> repetition,
                              AnalyticsEvents::Event event,
                              boost::posix_time::time_duration interval, Payload payload) {
  if (error || repetition->cancelled) return;
  std::shared_ptr<Analytics> self = owner.lock();
  if (!self) return;
  self->PostEvent(event, payload(), nullptr);
  self.reset();
  // A cancel that came during the payload must not leave a re-armed timer behind: the loop
  // would otherwise run on until the next expiry.
  if (repetition->cancelled) return;
  repetition->timer.expires_at(repetition->timer.expires_at() + interval);
  repetition->timer.async_wait(
      [owner, repetition, event, interval, payload](const boost::system::error_code& next) {
        EventInterval(next, owner, repetition, event, interval, payload);
      });
}

void Analytics::StartHeartbeat() {
  if (stopHeartbeat) return;
  started = true;
  stopHeartbeat = RepeatEvent(*AnalyticsEvents::launcher_heartbeat,
                              boost::posix_time::milliseconds(Settings::heartbeatIntervalMs()),
                              [weak = weak_from_this()]() -> CefRefPtr<CefDictionaryValue> {
                                if (std::shared_ptr<Analytics> self = weak.lock())
                                  return self->LauncherHeartbeatPayload();
                                return CefDictionaryValue::Create();
                              },
                              false);
}

void Analytics::MarkInteractedWith() {
  interacted.exchange(true);
}

void Analytics::Disable() {
  enabled = false;
  started = true;
}

CefRefPtr<CefDictionaryValue> Analytics::LauncherHeartbeatPayload() {
  CefRefPtr<CefDictionaryValue> payload = CefDictionaryValue::Create();
  payload->SetBool("interacted", interacted.exchange(false));
  payload->SetInt("sequenceId", sequenceId++);
  return payload;
}
