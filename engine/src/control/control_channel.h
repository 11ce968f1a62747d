// The control channel through which a test or the demo acts as the user: a Unix socket whose
// path is CefSettings.control_socket_path, one command per line, one JSON line back per command.
//
//   quit                       the user quits the application
//   reopen                     the user clicks the dock icon
//   close <browser id>         the user closes a window
//   dialog cancel              answers the next (or the open) file dialog as cancelled
//   dialog <filter> <path>...  answers it with the selected filter and the paths; a path
//                              is percent-encoded when it holds spaces or '%'
//   windows                    lists the windows and the application's state
//   clipboard                  reads the clipboard stand-in
#ifndef CEF_SRC_CONTROL_CONTROL_CHANNEL_H_
#define CEF_SRC_CONTROL_CONTROL_CHANNEL_H_

#include <string>

namespace cefengine {

// Starts listening at |path| (a stale socket there is replaced). False when it cannot.
bool StartControlChannel(const std::string& path);
void StopControlChannel();

// Runs one command line as the channel would and returns its reply line (without newline).
std::string RunControlCommand(const std::string& line);

}  // namespace cefengine

#endif  // CEF_SRC_CONTROL_CONTROL_CHANNEL_H_
