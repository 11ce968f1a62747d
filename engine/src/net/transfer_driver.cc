#include "src/net/transfer_driver.h"

#include <chrono>

#include "include/base/cef_logging.h"
#include "include/cef_task.h"
#include "src/net/transfer_pool.h"

namespace cefengine {

std::shared_ptr<TransferDriver> TransferDriver::ForIoThread() {
  // The IO thread's loop outlives every start and stop of the engine threads; so does its
  // driver, which only this thread touches.
  static std::shared_ptr<TransferDriver>* driver = nullptr;
  if (!driver) {
    CURLM* multi = curl_multi_init();
    if (!multi)
      return nullptr;
    driver = new std::shared_ptr<TransferDriver>(
        new TransferDriver(multi, TransferPool::Get().Share()));
    SetLoopPump(TID_IO, *driver);
  }
  return *driver;
}

TransferDriver::TransferDriver(CURLM* multi, CURLSH* share) : multi_(multi), share_(share) {}

TransferDriver::~TransferDriver() {
  Stop();
  curl_multi_cleanup(multi_);
}

void TransferDriver::Start(std::unique_ptr<Transfer> transfer) {
  // A handle of its own for each transfer: a handle keeps the system error of its last
  // failure, which would be read as this transfer's. Connections live in the share.
  CURL* easy = curl_easy_init();
  if (!easy) {
    // Without a handle of its own the transfer runs where it would have without the driver.
    TransferPool::Get().Start(std::move(transfer));
    return;
  }
  // A client that releases held data on a thread of its own resumes a paused transfer
  // through the poll's wake-up.
  std::weak_ptr<TransferDriver> weak = weak_from_this();
  transfer->DriveWithoutBlocking([weak] {
    if (std::shared_ptr<TransferDriver> driver = weak.lock())
      driver->Wake();
  });
  if (!transfer->Begin(easy, share_)) {
    curl_easy_cleanup(easy);
    return;
  }
  if (curl_multi_add_handle(multi_, easy) != CURLM_OK) {
    transfer->Finish(CURLE_FAILED_INIT);
    curl_easy_cleanup(easy);
    return;
  }
  active_[easy] = std::move(transfer);
  // The transfer's first step (resolving, connecting) starts at once rather than at the
  // loop's next wait.
  int running = 0;
  curl_multi_perform(multi_, &running);
  CollectFinished();
}

bool TransferDriver::Busy() {
  return !active_.empty();
}

void TransferDriver::Wait(long timeout_ms) {
  if (timeout_ms > 0) {
    long wanted = -1;
    curl_multi_timeout(multi_, &wanted);
    if (wanted >= 0 && wanted < timeout_ms)
      timeout_ms = wanted;
  }
  int ready = 0;
  curl_multi_poll(multi_, nullptr, 0, static_cast<int>(timeout_ms), &ready);
  int running = 0;
  curl_multi_perform(multi_, &running);
  CollectFinished();
  CheckPausedAndStalled();
}

void TransferDriver::Stop() {
  // The loop has ended: each transfer's completion finds the client's thread gone, and the
  // request lets go of its client.
  while (!active_.empty())
    End(active_.begin()->first, CURLE_ABORTED_BY_CALLBACK);
}

void TransferDriver::Wake() {
  // A task the loop's own thread posts from inside Wait (a transfer's events do) is seen as
  // soon as Wait returns: waking the poll for it would only cost a send and a receive.
  if (CefCurrentlyOn(TID_IO))
    return;
  curl_multi_wakeup(multi_);
}

void TransferDriver::CollectFinished() {
  int left = 0;
  while (CURLMsg* message = curl_multi_info_read(multi_, &left)) {
    if (message->msg == CURLMSG_DONE)
      End(message->easy_handle, message->data.result);
  }
}

void TransferDriver::CheckPausedAndStalled() {
  const auto now = std::chrono::steady_clock::now();
  std::vector<std::pair<CURL*, CURLcode>> ended;
  for (auto& [easy, transfer] : active_) {
    if (transfer->IsCanceled()) {
      ended.emplace_back(easy, CURLE_ABORTED_BY_CALLBACK);
    } else if (transfer->CanResume()) {
      transfer->Resumed();
      curl_easy_pause(easy, CURLPAUSE_CONT);
    } else if (transfer->Stalled(now)) {
      ended.emplace_back(easy, CURLE_OPERATION_TIMEDOUT);
    }
  }
  for (const auto& [easy, result] : ended)
    End(easy, result);
  if (!ended.empty())
    CollectFinished();
}

void TransferDriver::End(CURL* easy, CURLcode result) {
  auto it = active_.find(easy);
  if (it == active_.end())
    return;
  std::unique_ptr<Transfer> transfer = std::move(it->second);
  active_.erase(it);
  curl_multi_remove_handle(multi_, easy);
  transfer->Finish(result);
  transfer.reset();
  curl_easy_cleanup(easy);
}

}  // namespace cefengine
