/*
 * Cuts the byte stream of a socket into frames, each a header holding the payload size followed by
 * the payload, and decodes them into value lists. A call of ReadOnce receives either into the
 * fixed buffer, whose complete frames HandBufferedFrames delivers, or, while large_ is set, into
 * the payload of one large frame. Partial frames stay in the members between calls, so calls must
 * follow one another on the same reader.
 */
#include "src/ipc/frame_reader.h"

#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "include/base/cef_logging.h"
#include "src/ipc/message_channel.h"
#include "src/ipc/value_codec.h"

namespace cefengine {

namespace {

// A large frame's buffer grows by at most this much ahead of the bytes that arrived, so that
// an announced size costs nothing until the peer really sends it.
constexpr size_t kReadPortion = 1024 * 1024;

// Little-endian: the bytes 0, 1, 0, 0 give 256. The cast keeps a last byte of 128 or more out of
// an int's sign bit.
uint32_t SizeAt(const char* header) {
  const unsigned char* b = reinterpret_cast<const unsigned char*>(header);
  return b[0] | (b[1] << 8) | (b[2] << 16) | (static_cast<uint32_t>(b[3]) << 24);
}

}  // namespace

FrameReader::FrameReader(int fd) : fd_(fd) {}

// A failure counts as the end. |size| must not be 0, since recv would then return 0 and look like
// the end too.
long FrameReader::Receive(char* into, size_t size, bool wait) {
  for (;;) {
    ssize_t n = recv(fd_, into, size, wait ? 0 : MSG_DONTWAIT);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && !wait && (errno == EAGAIN || errno == EWOULDBLOCK)) return -1;
    return n < 0 ? 0 : static_cast<long>(n);
  }
}

FrameReader::Result FrameReader::ReadOnce(bool wait, const FrameHandler& on_frame) {
  if (large_) return ReadIntoLargeFrame(wait, on_frame);
  if (!buffer_) buffer_.reset(new char[kBufferSize]);
  // There is room here: HandBufferedFrames leaves at most an unfinished frame that fits the
  // buffer.
  const long n = Receive(buffer_.get() + end_, kBufferSize - end_, wait);
  if (n < 0) return Result::kNothingYet;
  if (n == 0) return Result::kEnded;
  end_ += static_cast<size_t>(n);
  return HandBufferedFrames(on_frame);
}

FrameReader::Result FrameReader::ReadIntoLargeFrame(bool wait, const FrameHandler& on_frame) {
  const size_t have = large_payload_.size();
  // Capped at this frame's end, so no byte of the next frame is taken.
  const size_t portion = std::min(kReadPortion, large_size_ - have);
  large_payload_.resize(have + portion);
  const long n = Receive(large_payload_.data() + have, portion, wait);
  large_payload_.resize(have + static_cast<size_t>(std::max(0L, n)));
  if (n < 0) return Result::kNothingYet;
  if (n == 0) return Result::kEnded;
  if (large_payload_.size() < large_size_) return Result::kReading;
  large_ = false;
  std::string payload;
  payload.swap(large_payload_);
  return Deliver(payload.data(), payload.size(), on_frame) ? Result::kReading : Result::kEnded;
}

FrameReader::Result FrameReader::HandBufferedFrames(const FrameHandler& on_frame) {
  while (end_ - begin_ >= kFrameHeaderSize) {
    const uint32_t size = SizeAt(buffer_.get() + begin_);
    if (size > MaxFrameSize()) {
      LOG(ERROR) << "Process message frame of " << size << " bytes refused";
      return Result::kEnded;
    }
    const size_t available = end_ - begin_ - kFrameHeaderSize;
    if (available >= size) {
      const char* payload = buffer_.get() + begin_ + kFrameHeaderSize;
      // The payload stays in place until the loop is over, as bytes move only after it.
      begin_ += kFrameHeaderSize + size;
      if (!Deliver(payload, size, on_frame)) return Result::kEnded;
      continue;
    }
    // With 30,000 of 100,000 payload bytes here, those are copied out and ReadIntoLargeFrame
    // receives the other 70,000.
    if (kFrameHeaderSize + size > kBufferSize) {
      large_ = true;
      large_size_ = size;
      large_payload_.assign(buffer_.get() + begin_ + kFrameHeaderSize, available);
      begin_ = end_;
    }
    break;
  }
  // What is left is the start of a frame; it moves to the front, where the next receive joins it.
  if (begin_ == end_) {
    begin_ = end_ = 0;
  } else if (begin_ > 0) {
    std::memmove(buffer_.get(), buffer_.get() + begin_, end_ - begin_);
    end_ -= begin_;
    begin_ = 0;
  }
  return Result::kReading;
}

bool FrameReader::Deliver(const char* payload, size_t size, const FrameHandler& on_frame) {
  CefRefPtr<CefListValue> frame = DecodeListValue(payload, size);
  if (!frame) {
    LOG(ERROR) << "Malformed process message frame";
    return false;
  }
  if (on_frame) on_frame(frame);
  return true;
}

}  // namespace cefengine
