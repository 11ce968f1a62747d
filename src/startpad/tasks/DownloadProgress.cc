/*
 * Thins out progress reports by time before they reach the window.
 */
#include "startpad/tasks/DownloadProgress.h"

#include <cstdio>
#include <string>

#include "startpad/tasks/Window.h"

namespace {

constexpr auto kInterval = std::chrono::milliseconds(101);

// 1500000 of 3000000 bytes reads "1.50 / 3.00 MB".
std::string MegabytesText(uint64_t received, uint64_t total) {
  char text[64];
  std::snprintf(text, sizeof(text), "%.2f / %.2f MB", double(float(received) / 1000000),
                double(float(total) / 1000000));
  return text;
}

}  // namespace

DownloadProgress::DownloadProgress(Window& window, Clock::time_point start)
    : window(window), lastUpdate(start) {}

void DownloadProgress::report(uint64_t received, uint64_t total, Clock::time_point now) {
  // Reports that come too early are dropped, not postponed, so the last one may never be shown.
  if (now - lastUpdate < kInterval)
    return;
  lastUpdate = now;
  // The cast truncates: 2 of 3 bytes shows 66.
  window.setProgress(int(double(received) / double(total) * 100));
  window.setSubText(MegabytesText(received, total));
}
