#include "src/net/transfer_pool.h"

#include <chrono>
#include <thread>

namespace cefengine {

namespace {

constexpr auto kIdleWorkerLifetime = std::chrono::seconds(30);

}  // namespace

TransferPool& TransferPool::Get() {
  static TransferPool* pool = new TransferPool();
  return *pool;
}

TransferPool::TransferPool() {
  curl_global_init(CURL_GLOBAL_DEFAULT);
  share_ = curl_share_init();
  // Without the share each transfer keeps its own connections; requests still work.
  if (!share_) return;
  curl_share_setopt(share_, CURLSHOPT_LOCKFUNC, &TransferPool::LockShare);
  curl_share_setopt(share_, CURLSHOPT_UNLOCKFUNC, &TransferPool::UnlockShare);
  curl_share_setopt(share_, CURLSHOPT_USERDATA, this);
  curl_share_setopt(share_, CURLSHOPT_SHARE, CURL_LOCK_DATA_CONNECT);
  curl_share_setopt(share_, CURLSHOPT_SHARE, CURL_LOCK_DATA_DNS);
  curl_share_setopt(share_, CURLSHOPT_SHARE, CURL_LOCK_DATA_SSL_SESSION);
}

void TransferPool::Start(std::unique_ptr<Transfer> transfer) {
  bool need_worker;
  {
    std::lock_guard<std::mutex> guard(lock_);
    queue_.push_back(std::move(transfer));
    need_worker = queue_.size() > idle_;
  }
  if (need_worker)
    std::thread(&TransferPool::WorkerLoop, this).detach();
  else
    work_.notify_one();
}

void TransferPool::WorkerLoop() {
  std::unique_lock<std::mutex> guard(lock_);
  for (;;) {
    if (queue_.empty()) {
      ++idle_;
      bool woken = work_.wait_for(guard, kIdleWorkerLifetime, [&] { return !queue_.empty(); });
      --idle_;
      if (!woken)
        break;
    }
    std::unique_ptr<Transfer> transfer = std::move(queue_.front());
    queue_.pop_front();
    guard.unlock();
    // A handle of its own for each transfer: a handle keeps the system error of its last
    // failure, which would be read as this transfer's. Connections live in the share.
    CURL* easy = curl_easy_init();
    // A null handle fails the transfer in Run.
    transfer->Run(easy, share_);
    if (easy) curl_easy_cleanup(easy);
    transfer.reset();
    guard.lock();
  }
}

void TransferPool::LockShare(CURL*, curl_lock_data data, curl_lock_access, void* self) {
  static_cast<TransferPool*>(self)->share_locks_[data].lock();
}

void TransferPool::UnlockShare(CURL*, curl_lock_data data, void* self) {
  static_cast<TransferPool*>(self)->share_locks_[data].unlock();
}

}  // namespace cefengine
