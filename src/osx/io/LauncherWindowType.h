#ifndef OSX_IO_LAUNCHERWINDOWTYPE_H_
#define OSX_IO_LAUNCHERWINDOWTYPE_H_

// The kind of a launcher window; its text names the window's saved frame.
enum LauncherWindowType : int {
  WINDOW_LAUNCHER = 0,
  WINDOW_LOG = 1,
  // Nothing creates this kind; it keeps its own saved frame name.
  WINDOW_DEV = 2,
};

#endif  // OSX_IO_LAUNCHERWINDOWTYPE_H_
