#include "shared/ui/AnalyticsEvents.h"

#include <unordered_map>
#include <utility>

namespace AnalyticsEvents {

namespace {

// Each event lives in a slot that is never destroyed: game heartbeats run on detached threads
// that may still read their event while the process's statics are being destroyed. The
// pointers below are addresses of the slots, so they are valid before any code runs.
union Slot {
  explicit Slot(Event value) : event(std::move(value)) {}
  ~Slot() {}
  Event event;
};

Slot kTable[] = {
    Slot({"startup", 0, true}),
    Slot({"login", 1, true}),
    Slot({"outgoing_link", 2, true}),
    Slot({"registration", 3, true}),
    Slot({"language_change", 4, true}),
    Slot({"press_play", 5, true}),
    Slot({"switch_account", 6, true}),
    Slot({"logout", 7, true}),
    Slot({"skin_upload", 8, true}),
    Slot({"settings_change", 9, true}),
    Slot({"game_heartbeat", 10, false}),
    Slot({"launcher_heartbeat", 11, false}),
    Slot({"configuration_added", 12, true}),
    Slot({"configuration_deleted", 13, true}),
    Slot({"start_failed", 14, true}),
    Slot({"crash_detected", 15, true}),
};
constexpr int kTableSize = sizeof(kTable) / sizeof(kTable[0]);

std::unordered_map<std::string, const Event*>& Registry() {
  static auto* events_ = new std::unordered_map<std::string, const Event*>();
  return *events_;
}

}  // namespace

const Event* const startup = &kTable[0].event;
const Event* const login = &kTable[1].event;
const Event* const outgoing_link = &kTable[2].event;
const Event* const registration = &kTable[3].event;
const Event* const language_change = &kTable[4].event;
const Event* const press_play = &kTable[5].event;
const Event* const switch_account = &kTable[6].event;
const Event* const logout = &kTable[7].event;
const Event* const skin_upload = &kTable[8].event;
const Event* const settings_change = &kTable[9].event;
const Event* const game_heartbeat = &kTable[10].event;
const Event* const launcher_heartbeat = &kTable[11].event;
const Event* const configuration_added = &kTable[12].event;
const Event* const configuration_deleted = &kTable[13].event;
const Event* const start_failed = &kTable[14].event;
const Event* const crash_detected = &kTable[15].event;

void Initialize() {
  if (!Registry().empty()) return;
  for (int i = 0; i < kTableSize; ++i) RegisterEvent(&kTable[i].event);
}

void RegisterEvent(const Event* event) {
  Registry()[event->name] = event;
}

boost::optional<Event> FindEvent(std::string name) {
  Initialize();
  auto found = Registry().find(name);
  if (found == Registry().end()) return boost::none;
  return *found->second;
}

}  // namespace AnalyticsEvents
