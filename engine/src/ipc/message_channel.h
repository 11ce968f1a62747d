// One end of the socket between the browser process and a renderer: frames of encoded value
// lists. A sender writes its frame itself when nothing is queued and the socket takes it; the
// rest goes to a writer thread of the channel's own, so that senders never block.
#ifndef CEF_SRC_IPC_MESSAGE_CHANNEL_H_
#define CEF_SRC_IPC_MESSAGE_CHANNEL_H_

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "include/cef_values.h"

namespace cefengine {

// The largest encoded frame either end sends or accepts (512 MiB); a larger announced frame
// can only come from a broken peer and closes the channel.
uint32_t MaxFrameSize();
// Lowers the limit for this process (0 restores it), so that tests need not move 512 MiB.
void SetMaxFrameSizeForTesting(uint32_t size);

class MessageChannel : public std::enable_shared_from_this<MessageChannel> {
 public:
  // Called on the channel's reader thread: each frame in order, then once the end.
  typedef std::function<void(CefRefPtr<CefListValue>)> FrameHandler;
  typedef std::function<void()> ClosedHandler;

  // Takes ownership of |fd|, a connected stream socket.
  static std::shared_ptr<MessageChannel> Create(int fd);
  ~MessageChannel();

  MessageChannel(const MessageChannel&) = delete;
  MessageChannel& operator=(const MessageChannel&) = delete;

  void Start(FrameHandler on_frame, ClosedHandler on_closed);

  // Queues |frame| and returns at once; false once the channel is closed, and false with an
  // error line when the frame is larger than MaxFrameSize() (the channel stays open).
  bool Send(CefRefPtr<CefListValue> frame);

  // Writes what is queued, then ends both directions. Any thread.
  void CloseAfterFlush();
  // Ends both directions now; queued frames are dropped. Any thread.
  void CloseNow();

  // Waits until the reader and writer threads have ended; not on those threads.
  void WaitUntilStopped();

 private:
  explicit MessageChannel(int fd);

  void ReadLoop(FrameHandler on_frame, ClosedHandler on_closed);
  void WriteLoop();
  // Reader thread. Frames are taken from a buffer that each receive fills as far as the
  // socket has bytes, so that a burst of small frames costs one system call, not two a frame.
  bool ReadExactly(void* buffer, size_t size);
  bool FillReadBuffer();
  // Reads a frame's |size| bytes into |payload|, growing it as they arrive.
  bool ReadPayload(size_t size, std::string& payload);
  bool WriteAll(const std::string& bytes);
  // The bytes written before the socket was full or failed.
  size_t WriteWithoutBlocking(const std::string& bytes);
  static std::string Framed(const std::string& payload);
  void MarkThreadDone();

  static constexpr size_t kReadBufferSize = 64 * 1024;

  const int fd_;
  std::unique_ptr<char[]> read_buffer_;
  size_t read_begin_ = 0;
  size_t read_end_ = 0;
  std::mutex lock_;
  std::condition_variable changed_;
  std::deque<std::string> queue_;
  bool closing_ = false;
  bool flush_before_close_ = false;
  // A thread is writing a frame; the others wait their turn in the queue.
  bool writing_ = false;
  int running_threads_ = 0;
};

}  // namespace cefengine

#endif  // CEF_SRC_IPC_MESSAGE_CHANNEL_H_
