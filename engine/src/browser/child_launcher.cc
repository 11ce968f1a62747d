/*
 * Finds the renderer executable and starts child processes with posix_spawn. SpawnChildProcess
 * settles which descriptor to pass, Spawn builds the argument array, and SpawnSetup describes the
 * descriptors and signals the child begins with. Errors travel up as return codes and become errno
 * only at the outer call.
 */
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
  // readlink adds no terminator, so the string is built from the returned length. A failure gives
  // an empty path.
  ssize_t n = readlink("/proc/self/exe", buffer, sizeof(buffer) - 1);
  if (n <= 0) return std::string();
  return std::string(buffer, static_cast<size_t>(n));
}

// "/a/b" gives "/a", "/a" gives "/", and a path without a slash, even an empty one, gives ".".
std::string Parent(const std::string& path) {
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// Owns a spawn set-up for the length of one spawn.
class SpawnSetup {
 public:
  SpawnSetup() {
    // Each result is kept so that the destructor destroys only what was initialized.
    actions_ready_ = posix_spawn_file_actions_init(&actions_) == 0;
    attributes_ready_ = posix_spawnattr_init(&attributes_) == 0;
  }
  ~SpawnSetup() {
    if (attributes_ready_) posix_spawnattr_destroy(&attributes_);
    if (actions_ready_) posix_spawn_file_actions_destroy(&actions_);
  }
  SpawnSetup(const SpawnSetup&) = delete;
  SpawnSetup& operator=(const SpawnSetup&) = delete;

  // 0, or the error of the first step that failed: a child started from a partial set-up
  // could inherit descriptors or blocked signals it must not have.
  int Prepare(int source_fd) {
    if (!actions_ready_ || !attributes_ready_) return ENOMEM;
    sigset_t no_signals;
    sigemptyset(&no_signals);
    sigset_t default_signals;
    sigfillset(&default_signals);
    // The list is evaluated in order and in full before the loop looks for an error. The dup2 must
    // come before the close, which would otherwise close a |source_fd| above 3 before it was
    // copied.
    for (int error : {posix_spawn_file_actions_adddup2(&actions_, source_fd, kChildSocketFd),
                      posix_spawn_file_actions_addclosefrom_np(&actions_, kChildSocketFd + 1),
                      posix_spawnattr_setsigmask(&attributes_, &no_signals),
                      posix_spawnattr_setsigdefault(&attributes_, &default_signals),
                      posix_spawnattr_setflags(&attributes_,
                                               POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF)}) {
      if (error != 0) return error;
    }
    return 0;
  }

  const posix_spawn_file_actions_t* actions() const { return &actions_; }
  const posix_spawnattr_t* attributes() const { return &attributes_; }

 private:
  posix_spawn_file_actions_t actions_;
  posix_spawnattr_t attributes_;
  bool actions_ready_ = false;
  bool attributes_ready_ = false;
};

int Spawn(const std::vector<std::string>& argv, int source_fd, pid_t& pid) {
  SpawnSetup setup;
  if (int error = setup.Prepare(source_fd); error != 0) return error;
  std::vector<char*> args;
  // The pointers lead into |argv|, which must stay unchanged until posix_spawn returns.
  for (const auto& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);
  return posix_spawn(&pid, argv[0].c_str(), setup.actions(), setup.attributes(), args.data(),
                     environ);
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
    // With socket 3, the duplicate gets number 4 or higher, and the child's dup2 back onto 3
    // leaves close-on-exec clear.
    source_fd = fcntl(socket_fd, F_DUPFD_CLOEXEC, kChildSocketFd + 1);
    if (source_fd < 0) return -1;
  }

  pid_t pid = -1;
  int error = Spawn(argv, source_fd, pid);
  // Only the duplicate is closed; |socket_fd| remains the caller's. errno is set afterwards, since
  // close may change it.
  if (source_fd != socket_fd) close(source_fd);
  if (error != 0) {
    errno = error;
    return -1;
  }
  return pid;
}

}  // namespace cefengine
