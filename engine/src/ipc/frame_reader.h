// The receiving side of a channel's socket. A receive takes whatever the socket holds, so that
// a burst of small frames costs one system call, and every frame it completed is handed on at
// once; a frame larger than the buffer gets a buffer of its own that grows as its bytes arrive.
// One thread at a time reads.
#ifndef CEF_SRC_IPC_FRAME_READER_H_
#define CEF_SRC_IPC_FRAME_READER_H_

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "include/cef_values.h"

namespace cefengine {

class FrameReader {
 public:
  typedef std::function<void(CefRefPtr<CefListValue>)> FrameHandler;

  enum class Result {
    kReading,
    // Only when not waiting: the socket had nothing.
    kNothingYet,
    // The peer closed, the socket failed, or a frame was refused (with an error line).
    kEnded,
  };

  // Does not take ownership of |fd|.
  explicit FrameReader(int fd);

  FrameReader(const FrameReader&) = delete;
  FrameReader& operator=(const FrameReader&) = delete;

  // Receives once, waiting for bytes when |wait|, and hands each frame now complete to
  // |on_frame| (when set), in order, calling it with no lock held.
  Result ReadOnce(bool wait, const FrameHandler& on_frame);

 private:
  // The bytes received, or 0 at the end, or -1 when nothing was there without waiting.
  long Receive(char* into, size_t size, bool wait);
  Result ReadIntoLargeFrame(bool wait, const FrameHandler& on_frame);
  Result HandBufferedFrames(const FrameHandler& on_frame);
  static bool Deliver(const char* payload, size_t size, const FrameHandler& on_frame);

  static constexpr size_t kBufferSize = 64 * 1024;

  const int fd_;
  std::unique_ptr<char[]> buffer_;
  size_t begin_ = 0;
  size_t end_ = 0;
  // A frame that does not fit the buffer: its announced size and the bytes that came so far.
  bool large_ = false;
  uint32_t large_size_ = 0;
  std::string large_payload_;
};

}  // namespace cefengine

#endif  // CEF_SRC_IPC_FRAME_READER_H_
