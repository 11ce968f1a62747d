#include "shared/ui/AnalyticsEvents.h"

namespace AnalyticsEvents {

namespace {
const Event kGameHeartbeat{"game_heartbeat", 10, false};
}  // namespace

const Event* const game_heartbeat = &kGameHeartbeat;

}  // namespace AnalyticsEvents
