#ifndef SHARED_GAME_DOWNLOADABLESTATE_H_
#define SHARED_GAME_DOWNLOADABLESTATE_H_

#include <cstdint>

// How far the checks of a Downloadable got. The starter only asks whether one
// is Ready; every other state means the file must be downloaded.
enum class DownloadableState : int32_t {
  New = 0,
  Preparing = 1,
  Missing = 2,
  Downloading = 3,
  Ready = 4,
  Cancelled = 5,
};

#endif  // SHARED_GAME_DOWNLOADABLESTATE_H_
