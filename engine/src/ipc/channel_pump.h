// The sockets of the message channels that a loop thread (UI, RENDERER) reads itself: while it
// has any, its loop waits in poll on them together with a wake-up for posted tasks, and a frame
// that arrives is handled right there, with no reader thread to cross.
#ifndef CEF_SRC_IPC_CHANNEL_PUMP_H_
#define CEF_SRC_IPC_CHANNEL_PUMP_H_

#include <poll.h>

#include <chrono>
#include <memory>
#include <mutex>
#include <vector>

#include "include/cef_task.h"
#include "src/threads/engine_threads.h"

namespace cefengine {

class MessageChannel;

class ChannelPump : public LoopPump {
 public:
  // The pump of the loop of |id|, made and attached to it on first use. Any thread.
  static std::shared_ptr<ChannelPump> ForThread(CefThreadId id);

  ~ChannelPump() override;

  // Any thread. Once the loop has ended, the channel reads on a thread of its own at once.
  void Add(std::shared_ptr<MessageChannel> channel);

  // LoopPump.
  bool Busy() override;
  void Wait(long timeout_ms) override;
  // Hands every channel to a reader thread of its own: nothing reads for the loop any more.
  void Stop() override;
  void Wake() override;
  // Sockets and the wake-up say all there is: an idle loop sleeps until one of them speaks.
  long LongestWaitMs() override { return -1; }

 private:
  ChannelPump(CefThreadId id, int wake_fd);

  // False when it was not there (any more).
  bool Remove(const std::shared_ptr<MessageChannel>& channel);
  void TakeWakeUps();

  const CefThreadId id_;
  // An eventfd: written by Wake, polled with the sockets.
  const int wake_fd_;
  std::mutex lock_;
  std::vector<std::shared_ptr<MessageChannel>> channels_;
  // The loop's thread: what the last Wait polled, kept to spare an allocation each time.
  std::vector<std::shared_ptr<MessageChannel>> polled_;
  std::vector<pollfd> poll_fds_;
  std::chrono::steady_clock::time_point last_poll_;

  static constexpr std::chrono::microseconds kGlanceInterval{200};
};

}  // namespace cefengine

#endif  // CEF_SRC_IPC_CHANNEL_PUMP_H_
