/*
 * Maps a child's process type to a new application object, which the returned CefRefPtr keeps
 * alive.
 */
#include "renderhost/ChildApplication.h"

#include "renderhost/LauncherAppOther.h"
#include "shared/ui/LauncherAppRenderer.h"

CefRefPtr<CefApp> CreateChildApplication(LauncherApp::ProcessType type) {
  switch (type) {
    case LauncherApp::PROCESS_RENDERER:
      return new LauncherAppRenderer();
    case LauncherApp::PROCESS_OTHER:
      return new LauncherAppOther();
    case LauncherApp::PROCESS_BROWSER:
    case LauncherApp::PROCESS_ZYGOTE:
      break;
  }
  // Also reached by a value outside the enumerators.
  return nullptr;
}
