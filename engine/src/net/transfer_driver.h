// Transfers driven by the IO thread's own loop: the requests made on the IO thread run there,
// many at once through one curl multi handle, so that a request and its answer never cross to
// another thread and back.

#ifndef CEF_ENGINE_SRC_NET_TRANSFER_DRIVER_H_
#define CEF_ENGINE_SRC_NET_TRANSFER_DRIVER_H_

#include <curl/curl.h>

#include <map>
#include <memory>
#include <vector>

#include "src/net/transfer.h"
#include "src/threads/engine_threads.h"

namespace cefengine {

class TransferDriver : public LoopPump, public std::enable_shared_from_this<TransferDriver> {
 public:
  // IO thread: the driver of the IO thread's loop, made and attached to it on first use.
  static std::shared_ptr<TransferDriver> ForIoThread();

  ~TransferDriver() override;

  // IO thread.
  void Start(std::unique_ptr<Transfer> transfer);

  // LoopPump.
  bool Busy() override;
  void Wait(long timeout_ms) override;
  void Stop() override;
  void Wake() override;

 private:
  TransferDriver(CURLM* multi, CURLSH* share);

  void CollectFinished();
  void CheckPausedAndStalled();
  void End(CURL* easy, CURLcode result);

  CURLM* const multi_;
  CURLSH* const share_;
  std::map<CURL*, std::unique_ptr<Transfer>> active_;
};

}  // namespace cefengine

#endif  // CEF_ENGINE_SRC_NET_TRANSFER_DRIVER_H_
