// Value records handed to the engine: process arguments, settings, window descriptions,
// rectangles, pop-up features and key events.
#ifndef CEF_INCLUDE_INTERNAL_CEF_TYPES_WRAPPERS_H_
#define CEF_INCLUDE_INTERNAL_CEF_TYPES_WRAPPERS_H_

#include <cstddef>
#include <cstdint>

#include "include/cef_base.h"
#include "include/internal/cef_types.h"
#include "include/internal/cef_types_browser.h"

// The process arguments as main() received them.
class CefMainArgs {
 public:
  CefMainArgs() = default;
  CefMainArgs(int argc_arg, char** argv_arg) : argc(argc_arg), argv(argv_arg) {}

  int argc = 0;
  char** argv = nullptr;
};

// Settings of the engine in the browser process. Every field starts zeroed or empty.
struct CefSettings {
  size_t size = sizeof(CefSettings);
  bool single_process = false;
  bool no_sandbox = false;
  // The child-process executable; empty means the renderhost inside the application bundle.
  CefString browser_subprocess_path;
  bool multi_threaded_message_loop = false;
  bool external_message_pump = false;
  bool windowless_rendering_enabled = false;
  // When set, the engine takes no settings from the process command line.
  bool command_line_args_disabled = false;
  CefString cache_path;
  CefString user_data_path;
  bool persist_session_cookies = false;
  CefString user_agent;
  CefString product_version;
  CefString locale;
  // Empty means "debug.log" in the current directory.
  CefString log_file;
  cef_log_severity_t log_severity = LOGSEVERITY_DEFAULT;
  CefString javascript_flags;
  CefString resources_dir_path;
  CefString locales_dir_path;
  bool pack_loading_disabled = false;
  int remote_debugging_port = 0;
  int uncaught_exception_stack_size = 0;
  bool ignore_certificate_errors = false;
  CefString accept_language_list;

  // Settings of this engine's own, which the embedder takes from its configuration.
  // An extra certificate authority (PEM file) that URL requests trust besides the system's;
  // certificates are verified either way.
  CefString ca_file;
  // Time a URL request may take to connect (TLS included), and the longest time without a
  // received byte once connected; 0 keeps the engine's defaults (30 s and 60 s).
  int64_t connect_timeout_ms = 0;
  int64_t stall_timeout_ms = 0;
  // The control channel's socket (include/cef_platform_hooks.h); empty opens none.
  CefString control_socket_path;
  // Where window frames persist between runs; empty keeps them for the life of the process.
  CefString window_frames_file;
  // The clipboard stand-in's file; empty uses a file of the user's own in a private folder.
  CefString clipboard_file;
};

// Settings of one browser; the defaults are the engine's.
struct CefBrowserSettings {
  size_t size = sizeof(CefBrowserSettings);
  int windowless_frame_rate = 0;
  CefString default_encoding;
  cef_state_t javascript = STATE_DEFAULT;
  cef_state_t javascript_open_windows = STATE_DEFAULT;
  cef_state_t javascript_close_windows = STATE_DEFAULT;
  cef_state_t javascript_access_clipboard = STATE_DEFAULT;
  cef_state_t local_storage = STATE_DEFAULT;
  cef_state_t web_security = STATE_DEFAULT;
  cef_state_t file_access_from_file_urls = STATE_DEFAULT;
};

struct CefRect {
  CefRect() = default;
  CefRect(int x_arg, int y_arg, int width_arg, int height_arg)
      : x(x_arg), y(y_arg), width(width_arg), height(height_arg) {}
  bool operator==(const CefRect& other) const {
    return x == other.x && y == other.y && width == other.width && height == other.height;
  }
  bool operator!=(const CefRect& other) const { return !(*this == other); }

  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
};

// Description of the native window of a new browser.
class CefWindowInfo {
 public:
  void SetAsChild(CefWindowHandle parent, int x_arg, int y_arg, int width_arg, int height_arg) {
    parent_view = parent;
    x = x_arg;
    y = y_arg;
    width = width_arg;
    height = height_arg;
    hidden = false;
  }
  void SetAsWindowless(CefWindowHandle parent, bool transparent) {
    windowless_rendering_enabled = true;
    parent_view = parent;
    transparent_painting_enabled = transparent;
  }

  CefString window_name;
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  bool hidden = false;
  CefWindowHandle parent_view = nullptr;
  bool windowless_rendering_enabled = false;
  bool transparent_painting_enabled = false;
  // Set by the engine: the handle of the window that was made.
  CefWindowHandle view = nullptr;
};

// What a page asked of a pop-up window.
struct CefPopupFeatures {
  int x = 0;
  bool xSet = false;
  int y = 0;
  bool ySet = false;
  int width = 0;
  bool widthSet = false;
  int height = 0;
  bool heightSet = false;
  bool menuBarVisible = true;
  bool statusBarVisible = true;
  bool toolBarVisible = true;
  bool locationBarVisible = true;
  bool scrollbarsVisible = true;
  bool resizable = true;
  bool fullscreen = false;
  bool dialog = false;
};

class CefKeyEvent : public cef_key_event_t {
 public:
  CefKeyEvent() : cef_key_event_t() {}
  CefKeyEvent(const cef_key_event_t& r) : cef_key_event_t(r) {}  // NOLINT(runtime/explicit)
};

#endif  // CEF_INCLUDE_INTERNAL_CEF_TYPES_WRAPPERS_H_
