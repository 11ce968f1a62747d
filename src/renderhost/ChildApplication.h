#ifndef RENDERHOST_CHILDAPPLICATION_H_
#define RENDERHOST_CHILDAPPLICATION_H_

#include "include/cef_app.h"
#include "shared/ui/LauncherApp.h"

// The application object the engine gets for a child process of |type|: none for the browser
// and zygote kinds.
CefRefPtr<CefApp> CreateChildApplication(LauncherApp::ProcessType type);

#endif  // RENDERHOST_CHILDAPPLICATION_H_
