// The renderer process of one browser, seen from the browser process: its start, its socket
// and its end.
#ifndef CEF_SRC_BROWSER_RENDERER_HOST_H_
#define CEF_SRC_BROWSER_RENDERER_HOST_H_

#include <sys/types.h>

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "include/cef_values.h"
#include "include/internal/cef_types_browser.h"
#include "src/ipc/message_channel.h"

namespace cefengine {

class RendererHost : public std::enable_shared_from_this<RendererHost> {
 public:
  // Called on the UI thread, in order.
  typedef std::function<void(CefRefPtr<CefListValue>)> FrameSink;
  // Called once on the reaping thread when the process ended without being asked to.
  typedef std::function<void(cef_termination_status_t)> GoneSink;

  // UI thread. Starts the renderer of |browser_id| with |argv| and sends it |init_frame|
  // first. Null when the process cannot be started.
  static std::shared_ptr<RendererHost> Launch(int browser_id, const std::vector<std::string>& argv,
                                              CefRefPtr<CefListValue> init_frame,
                                              FrameSink on_frame, GoneSink on_gone);
  ~RendererHost();

  int browser_id() const { return browser_id_; }
  pid_t pid() const { return pid_; }

  // Never blocks; false once the renderer is gone or closing.
  bool Send(CefRefPtr<CefListValue> frame);
  bool SendProcessMessage(CefRefPtr<CefProcessMessage> message);

  // Asks the renderer to release its documents and end.
  void RequestClose();

  // Waits up to |timeout_ms| for the process to end, then kills it and reaps it.
  void WaitForExit(int timeout_ms);

  bool HasExited();

  // Every renderer started and not yet reaped.
  static std::vector<std::shared_ptr<RendererHost>> LiveRenderers();

 private:
  RendererHost(int browser_id, pid_t pid, std::shared_ptr<MessageChannel> channel);

  void Reap(GoneSink on_gone);
  bool Accepting();

  const int browser_id_;
  const pid_t pid_;
  const std::shared_ptr<MessageChannel> channel_;

  std::mutex lock_;
  std::condition_variable exited_changed_;
  bool close_requested_ = false;
  bool exited_ = false;
};

}  // namespace cefengine

#endif  // CEF_SRC_BROWSER_RENDERER_HOST_H_
