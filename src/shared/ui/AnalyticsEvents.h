#ifndef SHARED_UI_ANALYTICSEVENTS_H_
#define SHARED_UI_ANALYTICSEVENTS_H_

#include <string>

#include <boost/optional.hpp>

// The fixed table of events the pages and the launcher may post, by name.
namespace AnalyticsEvents {

struct Event {
  std::string name;
  int id;
  // False only for the two heartbeats.
  bool flag;
};

extern const Event* const startup;
extern const Event* const login;
extern const Event* const outgoing_link;
extern const Event* const registration;
extern const Event* const language_change;
extern const Event* const press_play;
extern const Event* const switch_account;
extern const Event* const logout;
extern const Event* const skin_upload;
extern const Event* const settings_change;
extern const Event* const game_heartbeat;
extern const Event* const launcher_heartbeat;
extern const Event* const configuration_added;
extern const Event* const configuration_deleted;
extern const Event* const start_failed;
extern const Event* const crash_detected;

// Fills the registry with the table's events when it is empty. UI thread, as the lookups.
void Initialize();
// Enters |event| under its name, replacing an event of the same name.
void RegisterEvent(const Event* event);
// The event registered under exactly |name| (case-sensitive), or nothing.
boost::optional<Event> FindEvent(std::string name);

}  // namespace AnalyticsEvents

#endif  // SHARED_UI_ANALYTICSEVENTS_H_
