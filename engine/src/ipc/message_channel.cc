#include "src/ipc/message_channel.h"

#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstring>

#include "include/base/cef_logging.h"
#include "src/ipc/value_codec.h"
#include "src/ipc/wire_frames.h"

namespace cefengine {

namespace {

constexpr uint32_t kDefaultMaxFrameSize = 512u * 1024u * 1024u;
std::atomic<uint32_t> g_max_frame_size{kDefaultMaxFrameSize};

// A frame's buffer grows by at most this much ahead of the bytes that arrived, so that an
// announced size costs nothing until the peer really sends it.
constexpr size_t kReadPortion = 1024 * 1024;

std::string FrameLabel(CefRefPtr<CefListValue> frame) {
  if (frame->GetInt(0) == kFrameProcessMessage)
    return "Process message \"" + frame->GetString(1).ToString() + "\"";
  return "Frame of kind " + std::to_string(frame->GetInt(0));
}

}  // namespace

uint32_t MaxFrameSize() { return g_max_frame_size; }

void SetMaxFrameSizeForTesting(uint32_t size) {
  g_max_frame_size = size ? size : kDefaultMaxFrameSize;
}

std::shared_ptr<MessageChannel> MessageChannel::Create(int fd) {
  return std::shared_ptr<MessageChannel>(new MessageChannel(fd));
}

MessageChannel::MessageChannel(int fd) : fd_(fd) {}

MessageChannel::~MessageChannel() { close(fd_); }

void MessageChannel::Start(FrameHandler on_frame, ClosedHandler on_closed) {
  {
    std::lock_guard<std::mutex> guard(lock_);
    running_threads_ = 2;
  }
  auto self = shared_from_this();
  std::thread([self, on_frame, on_closed] { self->ReadLoop(on_frame, on_closed); }).detach();
  std::thread([self] { self->WriteLoop(); }).detach();
}

bool MessageChannel::Send(CefRefPtr<CefListValue> frame) {
  std::string payload = EncodeListValue(frame);
  // The peer would take a larger frame for a broken one and close the channel: refusing it
  // here keeps the channel, and the renderer behind it, for the messages that follow.
  if (payload.size() > MaxFrameSize()) {
    LOG(ERROR) << FrameLabel(frame) << " of " << payload.size()
               << " bytes not sent: a message may take at most " << MaxFrameSize() << " bytes";
    return false;
  }
  std::string bytes = Framed(payload);
  std::unique_lock<std::mutex> guard(lock_);
  if (closing_) return false;
  if (writing_ || !queue_.empty()) {
    queue_.push_back(std::move(bytes));
    changed_.notify_all();
    return true;
  }
  // Nothing is ahead of this frame: the sending thread writes what the socket takes at once,
  // which spares the writer thread's wake-up, and leaves only the rest to it.
  writing_ = true;
  guard.unlock();
  const size_t written = WriteWithoutBlocking(bytes);
  guard.lock();
  writing_ = false;
  if (written < bytes.size() && !(closing_ && !flush_before_close_))
    queue_.push_front(bytes.substr(written));
  changed_.notify_all();
  return true;
}

std::string MessageChannel::Framed(const std::string& payload) {
  const uint32_t size = static_cast<uint32_t>(payload.size());
  std::string frame;
  frame.reserve(4 + payload.size());
  for (int i = 0; i < 4; ++i) frame.push_back(static_cast<char>(size >> (8 * i)));
  frame += payload;
  return frame;
}

size_t MessageChannel::WriteWithoutBlocking(const std::string& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = send(fd_, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n < 0 && errno == EINTR) continue;
    // A full socket or a failure: the writer thread carries on, and finds a failure itself.
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  return done;
}

void MessageChannel::CloseAfterFlush() {
  std::lock_guard<std::mutex> guard(lock_);
  if (closing_) return;
  closing_ = true;
  flush_before_close_ = true;
  changed_.notify_all();
}

void MessageChannel::CloseNow() {
  {
    std::lock_guard<std::mutex> guard(lock_);
    closing_ = true;
    flush_before_close_ = false;
    queue_.clear();
    changed_.notify_all();
  }
  shutdown(fd_, SHUT_RDWR);
}

void MessageChannel::WaitUntilStopped() {
  std::unique_lock<std::mutex> guard(lock_);
  changed_.wait(guard, [this] { return running_threads_ == 0; });
}

void MessageChannel::MarkThreadDone() {
  std::lock_guard<std::mutex> guard(lock_);
  --running_threads_;
  changed_.notify_all();
}

bool MessageChannel::ReadExactly(void* buffer, size_t size) {
  char* out = static_cast<char*>(buffer);
  while (size > 0) {
    if (read_begin_ == read_end_ && !FillReadBuffer()) return false;
    const size_t n = std::min(size, read_end_ - read_begin_);
    std::memcpy(out, read_buffer_.get() + read_begin_, n);
    read_begin_ += n;
    out += n;
    size -= n;
  }
  return true;
}

bool MessageChannel::ReadPayload(size_t size, std::string& payload) {
  while (payload.size() < size) {
    size_t have = payload.size();
    size_t portion = std::min(kReadPortion, size - have);
    payload.resize(have + portion);
    if (!ReadExactly(payload.data() + have, portion)) return false;
  }
  return true;
}

bool MessageChannel::FillReadBuffer() {
  if (!read_buffer_) read_buffer_.reset(new char[kReadBufferSize]);
  read_begin_ = read_end_ = 0;
  for (;;) {
    ssize_t n = recv(fd_, read_buffer_.get(), kReadBufferSize, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    read_end_ = static_cast<size_t>(n);
    return true;
  }
}

bool MessageChannel::WriteAll(const std::string& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = send(fd_, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

void MessageChannel::ReadLoop(FrameHandler on_frame, ClosedHandler on_closed) {
  for (;;) {
    unsigned char header[4];
    if (!ReadExactly(header, sizeof(header))) break;
    uint32_t size = header[0] | (header[1] << 8) | (header[2] << 16) |
                    (static_cast<uint32_t>(header[3]) << 24);
    if (size > MaxFrameSize()) {
      LOG(ERROR) << "Process message frame of " << size << " bytes refused";
      break;
    }
    std::string payload;
    if (!ReadPayload(size, payload)) break;
    CefRefPtr<CefListValue> frame = DecodeListValue(payload);
    if (!frame) {
      LOG(ERROR) << "Malformed process message frame";
      break;
    }
    if (on_frame) on_frame(frame);
  }
  {
    std::lock_guard<std::mutex> guard(lock_);
    closing_ = true;
    changed_.notify_all();
  }
  shutdown(fd_, SHUT_RDWR);
  if (on_closed) on_closed();
  MarkThreadDone();
}

void MessageChannel::WriteLoop() {
  std::unique_lock<std::mutex> guard(lock_);
  for (;;) {
    // A sender writing its frame goes first; whatever it leaves is at the front of the queue.
    changed_.wait(guard, [this] { return !writing_ && (!queue_.empty() || closing_); });
    if (queue_.empty() || (closing_ && !flush_before_close_)) break;
    std::string bytes = std::move(queue_.front());
    queue_.pop_front();
    writing_ = true;
    guard.unlock();
    const bool written = WriteAll(bytes);
    guard.lock();
    writing_ = false;
    changed_.notify_all();
    if (!written) break;
  }
  guard.unlock();
  shutdown(fd_, SHUT_WR);
  MarkThreadDone();
}

}  // namespace cefengine
