#include "src/net/transfer_control.h"

namespace cefengine {

void TransferControl::Cancel() {
  {
    std::lock_guard<std::mutex> guard(lock_);
    canceled_ = true;
  }
  changed_.notify_all();
}

bool TransferControl::IsCanceled() {
  std::lock_guard<std::mutex> guard(lock_);
  return canceled_;
}

bool TransferControl::WaitForRoom(size_t limit) {
  std::unique_lock<std::mutex> guard(lock_);
  changed_.wait(guard, [&] { return canceled_ || queued_ < limit; });
  return !canceled_;
}

bool TransferControl::HasRoom(size_t limit) {
  std::lock_guard<std::mutex> guard(lock_);
  return queued_ < limit;
}

void TransferControl::AddQueued(size_t bytes) {
  std::lock_guard<std::mutex> guard(lock_);
  queued_ += bytes;
}

void TransferControl::Consumed(size_t bytes) {
  {
    std::lock_guard<std::mutex> guard(lock_);
    queued_ -= bytes < queued_ ? bytes : queued_;
  }
  changed_.notify_all();
}

}  // namespace cefengine
