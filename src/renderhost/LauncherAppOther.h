#ifndef RENDERHOST_LAUNCHERAPPOTHER_H_
#define RENDERHOST_LAUNCHERAPPOTHER_H_

#include "shared/ui/LauncherApp.h"

// The application object of a child process that shows no pages: it only registers the
// launcher's scheme, so URLs parse there as in every other process.
class LauncherAppOther : public virtual LauncherApp {
 public:
  LauncherAppOther() = default;

 private:
  IMPLEMENT_REFCOUNTING(LauncherAppOther);
};

#endif  // RENDERHOST_LAUNCHERAPPOTHER_H_
