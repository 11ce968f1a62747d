/*
 * Keeps the count of body bytes waiting for the client, the cancel flag and the pause state under
 * one mutex. A blocking transfer sleeps in WaitForRoom until Consumed or Cancel notifies it; a
 * non-blocking one notes its pause in PauseUnlessRoom, and Consumed calls its waker.
 */
#include "src/net/transfer_control.h"

#include <utility>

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

void TransferControl::SetWaker(std::function<void()> wake) {
  std::lock_guard<std::mutex> guard(lock_);
  wake_ = std::move(wake);
}

bool TransferControl::PauseUnlessRoom(size_t limit, size_t resume_below) {
  std::lock_guard<std::mutex> guard(lock_);
  if (queued_ < limit)
    return false;
  // Set under the same lock as the test: a Consumed on another thread either makes room beforehand
  // or sees the pause and wakes.
  paused_ = true;
  resume_below_ = resume_below;
  return true;
}

bool TransferControl::ResumeIfRoom() {
  std::lock_guard<std::mutex> guard(lock_);
  if (!canceled_ && queued_ >= resume_below_)
    return false;
  paused_ = false;
  return true;
}

void TransferControl::AddQueued(size_t bytes) {
  std::lock_guard<std::mutex> guard(lock_);
  queued_ += bytes;
}

void TransferControl::Consumed(size_t bytes) {
  std::function<void()> wake;
  {
    std::lock_guard<std::mutex> guard(lock_);
    // Stops at zero, since the unsigned count would wrap: releasing 100 with 60 queued leaves 0.
    queued_ -= bytes < queued_ ? bytes : queued_;
    // Each release below the mark wakes the worker until it has resumed.
    if (paused_ && queued_ < resume_below_)
      wake = wake_;
  }
  changed_.notify_all();
  if (wake)
    wake();
}

}  // namespace cefengine
