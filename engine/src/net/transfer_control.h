// State shared between a URL request and the transfer that carries it out on
// a network worker thread: cancellation, and how many body bytes wait for the
// client, which keeps a fast server from filling memory when the client's
// thread is slow.

#ifndef CEF_ENGINE_SRC_NET_TRANSFER_CONTROL_H_
#define CEF_ENGINE_SRC_NET_TRANSFER_CONTROL_H_

#include <condition_variable>
#include <cstddef>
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
  void AddQueued(size_t bytes);
  // Any thread: fewer than |limit| bytes wait for the client.
  bool HasRoom(size_t limit);

  // Client thread, once a chunk was delivered or dropped.
  void Consumed(size_t bytes);

 private:
  std::mutex lock_;
  std::condition_variable changed_;
  size_t queued_ = 0;
  bool canceled_ = false;
};

}  // namespace cefengine

#endif  // CEF_ENGINE_SRC_NET_TRANSFER_CONTROL_H_
