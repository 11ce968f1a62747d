// The engine's own addition to URL requests, for a client that passes the body on to slower
// work of its own (writing a disk): the bytes it holds count as not yet taken, so past the
// bound the engine keeps for data its client has not taken the transfer pauses, and it goes
// on once enough was released. The client's thread never has to wait for that work, and what
// is held stays bounded.
#ifndef CEF_INCLUDE_CEF_DOWNLOAD_BACKLOG_H_
#define CEF_INCLUDE_CEF_DOWNLOAD_BACKLOG_H_

#include <cstddef>
#include <memory>

#include "include/cef_urlrequest.h"

namespace cefengine {

class TransferControl;

class DownloadBacklog {
 public:
  // The backlog of a request this engine made; an empty one, whose calls do nothing, for
  // another. Any thread. It does not keep the request alive.
  static DownloadBacklog Of(CefRefPtr<CefURLRequest> request);

  DownloadBacklog() = default;

  // Any thread. Each Hold is released once, with the same count, when the client is done with
  // the bytes (or dropped them); releasing after the request ended does nothing.
  void Hold(size_t bytes) const;
  void Release(size_t bytes) const;

 private:
  explicit DownloadBacklog(std::shared_ptr<TransferControl> control);

  std::shared_ptr<TransferControl> control_;
};

}  // namespace cefengine

#endif  // CEF_INCLUDE_CEF_DOWNLOAD_BACKLOG_H_
