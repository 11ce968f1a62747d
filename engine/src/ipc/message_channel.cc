#include "src/ipc/message_channel.h"

#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>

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
  std::string bytes = EncodeListValue(frame);
  // The peer would take a larger frame for a broken one and close the channel: refusing it
  // here keeps the channel, and the renderer behind it, for the messages that follow.
  if (bytes.size() > MaxFrameSize()) {
    LOG(ERROR) << FrameLabel(frame) << " of " << bytes.size()
               << " bytes not sent: a message may take at most " << MaxFrameSize() << " bytes";
    return false;
  }
  std::lock_guard<std::mutex> guard(lock_);
  if (closing_) return false;
  queue_.push_back(std::move(bytes));
  changed_.notify_all();
  return true;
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
    ssize_t n = recv(fd_, out, size, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    out += n;
    size -= static_cast<size_t>(n);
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
  for (;;) {
    std::string bytes;
    {
      std::unique_lock<std::mutex> guard(lock_);
      changed_.wait(guard, [this] { return !queue_.empty() || closing_; });
      if (queue_.empty() || (closing_ && !flush_before_close_)) break;
      bytes = std::move(queue_.front());
      queue_.pop_front();
    }
    uint32_t size = static_cast<uint32_t>(bytes.size());
    std::string frame;
    frame.reserve(4 + bytes.size());
    for (int i = 0; i < 4; ++i) frame.push_back(static_cast<char>(size >> (8 * i)));
    frame += bytes;
    if (!WriteAll(frame)) break;
  }
  shutdown(fd_, SHUT_WR);
  MarkThreadDone();
}

}  // namespace cefengine
