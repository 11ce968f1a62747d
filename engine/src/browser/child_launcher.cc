#include "src/browser/child_launcher.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <unistd.h>

#include <cerrno>
#include <climits>

extern char** environ;

namespace cefengine {

namespace {

std::string RunningExecutable() {
  char buffer[PATH_MAX];
  ssize_t n = readlink("/proc/self/exe", buffer, sizeof(buffer) - 1);
  if (n <= 0) return std::string();
  return std::string(buffer, static_cast<size_t>(n));
}

std::string Parent(const std::string& path) {
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

}  // namespace

std::string DefaultSubprocessPath() {
  // <bundle>/Contents/MacOS/<executable>
  std::string contents = Parent(Parent(RunningExecutable()));
  return contents + "/Frameworks/renderhost.app/Contents/MacOS/renderhost";
}

pid_t SpawnChildProcess(const std::vector<std::string>& argv, int socket_fd) {
  if (argv.empty()) {
    errno = EINVAL;
    return -1;
  }
  // dup2 onto the same number would keep close-on-exec set.
  int source_fd = socket_fd;
  if (socket_fd == kChildSocketFd) {
    source_fd = fcntl(socket_fd, F_DUPFD_CLOEXEC, kChildSocketFd + 1);
    if (source_fd < 0) return -1;
  }

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, source_fd, kChildSocketFd);
  posix_spawn_file_actions_addclosefrom_np(&actions, kChildSocketFd + 1);

  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t no_signals;
  sigemptyset(&no_signals);
  sigset_t default_signals;
  sigfillset(&default_signals);
  posix_spawnattr_setsigmask(&attributes, &no_signals);
  posix_spawnattr_setsigdefault(&attributes, &default_signals);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

  std::vector<char*> args;
  for (const auto& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);

  pid_t pid = -1;
  int error = posix_spawn(&pid, argv[0].c_str(), &actions, &attributes, args.data(), environ);
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  if (source_fd != socket_fd) close(source_fd);
  if (error != 0) {
    errno = error;
    return -1;
  }
  return pid;
}

}  // namespace cefengine
