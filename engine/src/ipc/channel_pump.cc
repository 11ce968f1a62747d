#include "src/ipc/channel_pump.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstring>

#include "include/base/cef_logging.h"
#include "include/wrapper/cef_closure_task.h"
#include "src/ipc/message_channel.h"

namespace cefengine {

std::shared_ptr<ChannelPump> ChannelPump::ForThread(CefThreadId id) {
  static std::mutex lock;
  static auto* pumps = new std::shared_ptr<ChannelPump>[CEF_THREAD_ID_COUNT];
  std::lock_guard<std::mutex> guard(lock);
  std::shared_ptr<ChannelPump>& pump = pumps[id];
  if (!pump) {
    const int wake_fd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    // Without it a posted task could not end the loop's wait: the loop would answer tasks
    // only as often as the longest wait of a pump.
    CHECK(wake_fd >= 0) << "Cannot make the wake-up of the " << ThreadIdName(id)
                        << " thread: " << std::strerror(errno);
    pump.reset(new ChannelPump(id, wake_fd));
    SetLoopPump(id, pump);
  }
  return pump;
}

ChannelPump::ChannelPump(CefThreadId id, int wake_fd) : id_(id), wake_fd_(wake_fd) {}

ChannelPump::~ChannelPump() { close(wake_fd_); }

void ChannelPump::Add(std::shared_ptr<MessageChannel> channel) {
  {
    std::lock_guard<std::mutex> guard(lock_);
    channels_.push_back(channel);
  }
  // The loop may be waiting for tasks alone: a task makes it look at its pump again.
  if (CefPostTask(id_, std::function<void()>([] {}))) return;
  // The loop has ended, and nothing would read for it; unless Stop took the channel already.
  if (Remove(channel)) channel->ContinueReadingOnOwnThread(id_);
}

bool ChannelPump::Remove(const std::shared_ptr<MessageChannel>& channel) {
  std::lock_guard<std::mutex> guard(lock_);
  auto it = std::find(channels_.begin(), channels_.end(), channel);
  if (it == channels_.end()) return false;
  channels_.erase(it);
  return true;
}

bool ChannelPump::Busy() {
  std::lock_guard<std::mutex> guard(lock_);
  return !channels_.empty();
}

void ChannelPump::Wait(long timeout_ms) {
  // The loop glances at the sockets after every task; in a stream of short tasks a poll each
  // would cost more than the tasks: a glance this soon after the last poll is left out.
  const auto now = std::chrono::steady_clock::now();
  if (timeout_ms == 0 && now - last_poll_ < kGlanceInterval) return;
  last_poll_ = now;
  {
    std::lock_guard<std::mutex> guard(lock_);
    polled_ = channels_;
  }
  poll_fds_.resize(polled_.size() + 1);
  poll_fds_[0] = {wake_fd_, POLLIN, 0};
  for (size_t i = 0; i < polled_.size(); ++i) poll_fds_[i + 1] = {polled_[i]->fd(), POLLIN, 0};
  const int timeout = timeout_ms < 0 ? -1 : static_cast<int>(std::min<long>(timeout_ms, INT_MAX));
  const int ready = poll(poll_fds_.data(), poll_fds_.size(), timeout);
  if (ready > 0) {
    if (poll_fds_[0].revents) TakeWakeUps();
    // A hang-up or an error is read too: the read finds the end and ends the channel.
    for (size_t i = 0; i < polled_.size(); ++i) {
      if (poll_fds_[i + 1].revents && !polled_[i]->ReadFromLoop()) Remove(polled_[i]);
    }
  }
  // A channel that ended is let go here, not at the next wait.
  polled_.clear();
}

void ChannelPump::TakeWakeUps() {
  uint64_t count;
  while (read(wake_fd_, &count, sizeof(count)) < 0 && errno == EINTR) {
  }
}

void ChannelPump::Stop() {
  std::vector<std::shared_ptr<MessageChannel>> channels;
  {
    std::lock_guard<std::mutex> guard(lock_);
    channels.swap(channels_);
  }
  for (const auto& channel : channels) channel->ContinueReadingOnOwnThread(id_);
}

void ChannelPump::Wake() {
  const uint64_t one = 1;
  while (write(wake_fd_, &one, sizeof(one)) < 0 && errno == EINTR) {
  }
}

}  // namespace cefengine
