/*
 * Starts a renderer process joined to this one by a socket pair, and follows it to its end. Launch
 * spawns the child, queues its first frame, starts the channel and leaves a detached thread in
 * Reap, the one place that waits for the process. Reap sets the exit flag under the host's lock,
 * which wakes WaitForExit, and reports an unexpected end. RequestClose asks for an orderly end;
 * WaitForExit forces one after its timeout.
 */
#include "src/browser/renderer_host.h"

#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

#include "include/base/cef_logging.h"
#include "src/browser/child_launcher.h"
#include "src/ipc/wire_frames.h"

namespace cefengine {

namespace {

std::mutex& LiveLock() {
  static std::mutex lock;
  return lock;
}

// Weak pointers, so that the list does not keep a host alive. LiveLock must be held for each use.
std::vector<std::weak_ptr<RendererHost>>& Live() {
  static auto* live = new std::vector<std::weak_ptr<RendererHost>>();
  return *live;
}

// SIGKILL and SIGTERM count as killed and other signals, such as SIGSEGV, as a crash. A process
// that exited by itself is an abnormal termination here whatever its code, even 0.
cef_termination_status_t StatusOf(int wait_status) {
  if (WIFSIGNALED(wait_status)) {
    int signal_number = WTERMSIG(wait_status);
    return signal_number == SIGKILL || signal_number == SIGTERM ? TS_PROCESS_WAS_KILLED
                                                                : TS_PROCESS_CRASHED;
  }
  return TS_ABNORMAL_TERMINATION;
}

}  // namespace

std::shared_ptr<RendererHost> RendererHost::Launch(int browser_id,
                                                   const std::vector<std::string>& argv,
                                                   CefRefPtr<CefListValue> init_frame,
                                                   FrameSink on_frame, GoneSink on_gone) {
  int fds[2];
  // Close-on-exec keeps these ends from leaking into other programs this process starts.
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0) {
    LOG(ERROR) << "Cannot make the renderer socket: " << std::strerror(errno);
    return nullptr;
  }
  pid_t pid = SpawnChildProcess(argv, fds[1]);
  // Saved at once, because close may overwrite errno before it is logged.
  int spawn_errno = errno;
  // The child has its own copy of this end. If this one stayed open, the socket would not report
  // end of stream when the child ends.
  close(fds[1]);
  if (pid < 0) {
    close(fds[0]);
    LOG(ERROR) << "Cannot start the renderer process " << argv[0] << ": "
               << std::strerror(spawn_errno);
    return nullptr;
  }
  auto channel = MessageChannel::Create(fds[0]);
  auto host = std::shared_ptr<RendererHost>(new RendererHost(browser_id, pid, channel));
  // Queued before anyone else can see the host, so no other frame gets ahead of it.
  channel->Send(init_frame);
  channel->StartOnLoop(TID_UI, std::move(on_frame), nullptr);
  {
    std::lock_guard<std::mutex> guard(LiveLock());
    // Listed before the reaping thread starts; otherwise a child that ends at once could be reaped
    // first and its entry added afterwards.
    Live().push_back(host);
  }
  // The captured pointer keeps the host alive until Reap returns, even if all other owners let go
  // of it.
  std::thread([host, on_gone] { host->Reap(on_gone); }).detach();
  return host;
}

RendererHost::RendererHost(int browser_id, pid_t pid, std::shared_ptr<MessageChannel> channel)
    : browser_id_(browser_id), pid_(pid), channel_(std::move(channel)) {}

RendererHost::~RendererHost() = default;

bool RendererHost::Accepting() {
  std::lock_guard<std::mutex> guard(lock_);
  return !exited_ && !close_requested_;
}

bool RendererHost::Send(CefRefPtr<CefListValue> frame) {
  return Accepting() && channel_->Send(frame);
}

bool RendererHost::SendProcessMessage(CefRefPtr<CefProcessMessage> message) {
  return Accepting() && channel_->SendProcessMessage(message);
}

void RendererHost::RequestClose() {
  {
    std::lock_guard<std::mutex> guard(lock_);
    if (close_requested_) return;
    // Set before the close frame goes out, so sends that begin from now on are refused and a
    // second call does nothing.
    close_requested_ = true;
  }
  CefRefPtr<CefListValue> frame = CefListValue::Create();
  frame->SetInt(0, kFrameClose);
  // Goes straight to the channel, as this class's own Send already refuses.
  channel_->Send(frame);
  channel_->CloseAfterFlush();
}

void RendererHost::Reap(GoneSink on_gone) {
  int wait_status = 0;
  // A signal handled by this thread can interrupt the wait, which then has to start again.
  while (waitpid(pid_, &wait_status, 0) < 0 && errno == EINTR) {
  }
  channel_->CloseNow();
  bool expected;
  {
    std::lock_guard<std::mutex> guard(lock_);
    exited_ = true;
    // Both a request and exit code 0 are needed. Exit 0 without a request, or a kill after one, is
    // reported as unexpected.
    expected = close_requested_ && WIFEXITED(wait_status) && WEXITSTATUS(wait_status) == 0;
    exited_changed_.notify_all();
  }
  {
    std::lock_guard<std::mutex> guard(LiveLock());
    auto& live = Live();
    for (auto it = live.begin(); it != live.end();) {
      auto other = it->lock();
      // Drops this host and any entry whose host is already gone; erase returns the next position.
      it = (!other || other.get() == this) ? live.erase(it) : it + 1;
    }
  }
  if (!expected) {
    // Whatever the renderer sent before it ended is handled before its end is told.
    channel_->WaitUntilStopped();
    LOG(ERROR) << "Renderer process " << pid_ << " of browser " << browser_id_
               << " ended unexpectedly (wait status " << wait_status << ")";
    if (on_gone) on_gone(StatusOf(wait_status));
  }
}

void RendererHost::WaitForExit(int timeout_ms) {
  std::unique_lock<std::mutex> guard(lock_);
  if (!exited_changed_.wait_for(guard, std::chrono::milliseconds(timeout_ms),
                                [this] { return exited_; })) {
    LOG(WARNING) << "Renderer process " << pid_ << " did not end; killing it";
    close_requested_ = true;
    kill(pid_, SIGKILL);
    // Waiting releases the lock, which Reap needs to set the flag. This second wait has no time
    // limit.
    exited_changed_.wait(guard, [this] { return exited_; });
  }
  // Released before waiting for the channel, so that other threads can still use the host
  // meanwhile.
  guard.unlock();
  channel_->WaitUntilStopped();
}

bool RendererHost::HasExited() {
  std::lock_guard<std::mutex> guard(lock_);
  return exited_;
}

std::vector<std::shared_ptr<RendererHost>> RendererHost::LiveRenderers() {
  std::lock_guard<std::mutex> guard(LiveLock());
  std::vector<std::shared_ptr<RendererHost>> hosts;
  for (auto& weak : Live()) {
    if (auto host = weak.lock()) hosts.push_back(host);
  }
  return hosts;
}

}  // namespace cefengine

