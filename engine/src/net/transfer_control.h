// State shared between a URL request and the transfer that carries it out on
// a network worker thread: cancellation, and how many body bytes wait for the
// client, which keeps a fast server from filling memory when the client's
// thread is slow. What the client passed on to slower work of its own (a
// disk) and holds counts as waiting too (DownloadBacklog).

#ifndef CEF_ENGINE_SRC_NET_TRANSFER_CONTROL_H_
#define CEF_ENGINE_SRC_NET_TRANSFER_CONTROL_H_

#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>

namespace cefengine {

class TransferControl {
 public:
  // Any thread.
  void Cancel();
  bool IsCanceled();

  // Worker thread: blocks while |limit| or more bytes wait for the client.
  // False when the transfer was cancelled meanwhile.
  bool WaitForRoom(size_t limit);
  // Worker thread of a transfer that must not block, before it starts: |wake| makes that
  // thread look at its paused transfers soon. Called on any thread, never under a lock.
  void SetWaker(std::function<void()> wake);
  // Worker thread of a transfer that must not block: true when |limit| or more bytes wait; the
  // transfer then pauses, and the waker runs once fewer than |resume_below| wait.
  bool PauseUnlessRoom(size_t limit, size_t resume_below);
  // Worker thread, for a paused transfer: true, and the pause over, once fewer than the
  // |resume_below| of PauseUnlessRoom wait or the transfer was cancelled.
  bool ResumeIfRoom();
  // Any thread: more bytes wait, and later a Consumed each.
  void AddQueued(size_t bytes);

  // Any thread, once bytes were delivered or dropped, or released by the client.
  void Consumed(size_t bytes);

 private:
  std::mutex lock_;
  std::condition_variable changed_;
  size_t queued_ = 0;
  bool canceled_ = false;
  bool paused_ = false;
  size_t resume_below_ = 0;
  std::function<void()> wake_;
};

}  // namespace cefengine

#endif  // CEF_ENGINE_SRC_NET_TRANSFER_CONTROL_H_
