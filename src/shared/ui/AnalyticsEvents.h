#ifndef SHARED_UI_ANALYTICSEVENTS_H_
#define SHARED_UI_ANALYTICSEVENTS_H_

#include <string>

namespace AnalyticsEvents {

struct Event {
  std::string name;
  int id;
  bool flag;
};

extern const Event* const game_heartbeat;

}  // namespace AnalyticsEvents

#endif  // SHARED_UI_ANALYTICSEVENTS_H_
