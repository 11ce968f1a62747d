// The network worker threads. A transfer blocks its worker while it runs, so
// a worker is started whenever none is idle; idle workers keep their curl
// handle for the next transfer and end after a while without work. All
// transfers share one connection cache, so connections are reused across
// requests.

#ifndef CEF_ENGINE_SRC_NET_TRANSFER_POOL_H_
#define CEF_ENGINE_SRC_NET_TRANSFER_POOL_H_

#include <curl/curl.h>

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>

#include "src/net/transfer.h"

namespace cefengine {

class TransferPool {
 public:
  // Lives until the process ends: workers may still run while it exits.
  static TransferPool& Get();

  // Any thread.
  void Start(std::unique_ptr<Transfer> transfer);
  // The connections, DNS entries and TLS sessions every transfer shares, wherever it runs.
  CURLSH* Share() const { return share_; }

 private:
  TransferPool();
  void WorkerLoop();
  static void LockShare(CURL*, curl_lock_data data, curl_lock_access, void* self);
  static void UnlockShare(CURL*, curl_lock_data data, void* self);

  std::mutex lock_;
  std::condition_variable work_;
  std::deque<std::unique_ptr<Transfer>> queue_;
  size_t idle_ = 0;

  CURLSH* share_ = nullptr;
  std::mutex share_locks_[CURL_LOCK_DATA_LAST];
};

}  // namespace cefengine

#endif  // CEF_ENGINE_SRC_NET_TRANSFER_POOL_H_
