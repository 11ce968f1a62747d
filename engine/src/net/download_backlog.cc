/*
 * Lets a holder of downloaded bytes report them to the request's TransferControl, as queued by
 * Hold and consumed by Release.
 */
#include "include/cef_download_backlog.h"

#include <utility>

#include "src/net/transfer_control.h"
#include "src/net/url_request_impl.h"

namespace cefengine {

DownloadBacklog DownloadBacklog::Of(CefRefPtr<CefURLRequest> request) {
  if (auto* impl = dynamic_cast<URLRequestImpl*>(request.get()))
    return DownloadBacklog(impl->control());
  // Without a control, Hold and Release do nothing, so callers needn't check.
  return DownloadBacklog();
}

DownloadBacklog::DownloadBacklog(std::shared_ptr<TransferControl> control)
    : control_(std::move(control)) {}

void DownloadBacklog::Hold(size_t bytes) const {
  if (control_)
    control_->AddQueued(bytes);
}

void DownloadBacklog::Release(size_t bytes) const {
  if (control_)
    control_->Consumed(bytes);
}

}  // namespace cefengine
