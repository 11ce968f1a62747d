// Starts a child process of the engine with exactly one extra descriptor.
#ifndef CEF_SRC_BROWSER_CHILD_LAUNCHER_H_
#define CEF_SRC_BROWSER_CHILD_LAUNCHER_H_

#include <sys/types.h>

#include <string>
#include <vector>

namespace cefengine {

// The descriptor number under which a child finds its socket.
constexpr int kChildSocketFd = 3;

// Starts |argv| (argv[0] is the executable path; no shell, no path search) with the standard
// descriptors and |socket_fd| as kChildSocketFd; every other descriptor stays behind.
// Returns the process id, or -1 with errno set.
pid_t SpawnChildProcess(const std::vector<std::string>& argv, int socket_fd);

// The renderhost inside the bundle that holds the running executable:
// <bundle>/Contents/Frameworks/renderhost.app/Contents/MacOS/renderhost.
std::string DefaultSubprocessPath();

}  // namespace cefengine

#endif  // CEF_SRC_BROWSER_CHILD_LAUNCHER_H_
