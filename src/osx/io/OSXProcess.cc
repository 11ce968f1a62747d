#include "osx/io/OSXProcess.h"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <string.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <system_error>
#include <thread>

#include "include/base/cef_logging.h"
#include "osx/io/Utf8StreamDecoder.h"

extern char** environ;

namespace {

constexpr size_t kReadSize = 64 * 1024;

// A program the game starts in the background may keep the pipe open long after the game
// itself ended; the exit is then reported without waiting for the rest of the output.
constexpr std::chrono::seconds kOutputDrainTimeout(3);

std::string ErrorText(int error) {
  char buffer[256];
  return strerror_r(error, buffer, sizeof(buffer));
}

// The exit code of a game that exited, or the signal's number for one killed by a signal.
int TerminationStatus(int waitStatus) {
  if (WIFEXITED(waitStatus)) return WEXITSTATUS(waitStatus);
  if (WIFSIGNALED(waitStatus)) return WTERMSIG(waitStatus);
  return waitStatus;
}

class SpawnActions {
 public:
  SpawnActions() : error_(posix_spawn_file_actions_init(&actions_)) {}
  ~SpawnActions() {
    if (error_ == 0) posix_spawn_file_actions_destroy(&actions_);
  }
  posix_spawn_file_actions_t* get() { return &actions_; }
  // 0, or why the set-up could not be made.
  int error() const { return error_; }

 private:
  posix_spawn_file_actions_t actions_;
  const int error_;
};

class SpawnAttributes {
 public:
  SpawnAttributes() : error_(posix_spawnattr_init(&attributes_)) {}
  ~SpawnAttributes() {
    if (error_ == 0) posix_spawnattr_destroy(&attributes_);
  }
  posix_spawnattr_t* get() { return &attributes_; }
  int error() const { return error_; }

 private:
  posix_spawnattr_t attributes_;
  const int error_;
};

}  // namespace

OSXProcess::OSXProcess(boost::filesystem::path workingDirectory,
                       boost::filesystem::path executable, std::vector<std::string> arguments)
    : workingDirectory(std::move(workingDirectory)),
      executable(std::move(executable)),
      arguments(std::move(arguments)) {}

OSXProcess::~OSXProcess() = default;

bool OSXProcess::Start(std::string& error) {
  std::lock_guard<std::mutex> lock(startMutex);
  if (started) {
    error = "The process was already started";
    return false;
  }

  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) {
    error = ErrorText(errno);
    return false;
  }
  std::optional<std::string> spawnError = Spawn(fds[1]);
  close(fds[1]);
  if (spawnError) {
    close(fds[0]);
    error = *spawnError;
    return false;
  }
  started = true;

  std::shared_ptr<OSXProcess> self = shared_from_this();
  const int readFd = fds[0];
  std::thread([self, readFd] { self->ReadOutput(readFd); }).detach();
  std::thread([self] { self->WaitForExit(); }).detach();
  return true;
}

std::optional<std::string> OSXProcess::Spawn(int outputFd) {
  SpawnActions actions;
  SpawnAttributes attributes;
  sigset_t all;
  sigset_t none;
  sigfillset(&all);
  sigemptyset(&none);
  // A game started from a set-up that failed half-way could inherit the launcher's descriptors
  // or signal masks: any failing step refuses the start.
  if (int error = actions.error() ? actions.error() : attributes.error(); error != 0)
    return ErrorText(error);
  for (int error : {
           posix_spawn_file_actions_adddup2(actions.get(), outputFd, STDOUT_FILENO),
           // Standard input and error stay shared with the launcher; nothing else leaks into
           // the game.
           posix_spawn_file_actions_addclosefrom_np(actions.get(), STDERR_FILENO + 1),
           posix_spawn_file_actions_addchdir_np(actions.get(), workingDirectory.c_str()),
           // Signal dispositions and masks survive exec; the game starts with the defaults
           // instead of whatever the launcher's threads set up for themselves.
           posix_spawnattr_setsigdefault(attributes.get(), &all),
           posix_spawnattr_setsigmask(attributes.get(), &none),
           posix_spawnattr_setflags(attributes.get(), POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK)}) {
    if (error != 0) return ErrorText(error);
  }

  std::vector<char*> argv;
  argv.reserve(arguments.size() + 2);
  argv.push_back(const_cast<char*>(executable.c_str()));
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);

  const int result = posix_spawn(&pid, executable.c_str(), actions.get(), attributes.get(),
                                 argv.data(), environ);
  if (result != 0) return ErrorText(result);
  return std::nullopt;
}

bool OSXProcess::OnClose(std::function<void(int)> handler, std::string& /*error*/) {
  std::lock_guard<std::mutex> lock(closeMutex);
  closeHandler = std::move(handler);
  if (closeHandler && exitStatus && !exitDelivered) {
    exitDelivered = true;
    std::shared_ptr<OSXProcess> self = shared_from_this();
    // The exit came first; it still arrives on a background thread, as every exit does.
    std::thread([self] { self->DeliverLatchedExit(); }).detach();
  }
  return true;
}

bool OSXProcess::TrackGameLog(std::string& /*error*/, std::function<void(std::string)> handler) {
  std::lock_guard<std::mutex> lock(outputMutex);
  outputHandler = std::move(handler);
  return true;
}

boost::filesystem::path OSXProcess::GetExecutable() const {
  return executable;
}

void OSXProcess::ReadOutput(int fd) {
  Utf8StreamDecoder decoder;
  std::string buffer(kReadSize, '\0');
  for (;;) {
    const ssize_t count = read(fd, buffer.data(), buffer.size());
    if (count < 0 && errno == EINTR) continue;
    if (count <= 0) break;
    std::string text = decoder.Decode(std::string_view(buffer.data(), count));
    if (!text.empty()) DeliverOutput(text);
  }
  close(fd);
  std::string tail = decoder.Finish();
  if (!tail.empty()) DeliverOutput(tail);
  DeliverOutput(std::string());
  MarkOutputEnded();
}

void OSXProcess::DeliverOutput(const std::string& piece) {
  std::lock_guard<std::mutex> lock(outputMutex);
  if (!outputDetached && outputHandler) outputHandler(piece);
}

void OSXProcess::MarkOutputEnded() {
  std::lock_guard<std::mutex> lock(outputEndMutex);
  outputEnded = true;
  outputEndChanged.notify_all();
}

void OSXProcess::WaitForExit() {
  int waitStatus = 0;
  pid_t reaped;
  do {
    reaped = waitpid(pid, &waitStatus, 0);
  } while (reaped < 0 && errno == EINTR);

  int status;
  if (reaped == pid) {
    status = TerminationStatus(waitStatus);
  } else {
    LOG(ERROR) << "Couldn't wait for the game process " << pid << ": " << ErrorText(errno);
    status = -1;
  }

  // The last lines carry the crash report's name, so they must be in before the exit.
  WaitForOutputEnd();
  ReportExit(status);
  // Only a program the game left behind can still write; none of it is delivered from now on.
  DetachOutput();
}

void OSXProcess::WaitForOutputEnd() {
  std::unique_lock<std::mutex> lock(outputEndMutex);
  outputEndChanged.wait_for(lock, kOutputDrainTimeout, [this] { return outputEnded; });
}

void OSXProcess::DetachOutput() {
  std::lock_guard<std::mutex> lock(outputMutex);
  outputDetached = true;
}

void OSXProcess::ReportExit(int status) {
  std::lock_guard<std::mutex> lock(closeMutex);
  exitStatus = status;
  if (closeHandler) {
    exitDelivered = true;
    closeHandler(status);
  }
}

void OSXProcess::DeliverLatchedExit() {
  std::lock_guard<std::mutex> lock(closeMutex);
  if (closeHandler)
    closeHandler(*exitStatus);
  else
    exitDelivered = false;  // unregistered meanwhile: the next handler still gets the exit
}
