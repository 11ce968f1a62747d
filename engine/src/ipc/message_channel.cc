#include "src/ipc/message_channel.h"

#include <sys/socket.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <vector>

#include "include/base/cef_logging.h"
#include "include/wrapper/cef_closure_task.h"
#include "src/ipc/channel_pump.h"
#include "src/ipc/value_codec.h"
#include "src/ipc/wire_frames.h"

namespace cefengine {

namespace {

constexpr uint32_t kDefaultMaxFrameSize = 512u * 1024u * 1024u;
std::atomic<uint32_t> g_max_frame_size{kDefaultMaxFrameSize};

std::string ProcessMessageLabel(const CefString& name) {
  return "Process message \"" + name.ToString() + "\"";
}

std::string FrameLabel(CefRefPtr<CefListValue> frame) {
  if (frame->GetInt(0) == kFrameProcessMessage) return ProcessMessageLabel(frame->GetString(1));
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

MessageChannel::MessageChannel(int fd) : fd_(fd), reader_(fd) {}

MessageChannel::~MessageChannel() { close(fd_); }

void MessageChannel::Start(FrameHandler on_frame, ClosedHandler on_closed) {
  StartWriter();
  auto self = shared_from_this();
  std::thread([self, on_frame, on_closed] { self->ReadLoop(on_frame, on_closed); }).detach();
}

void MessageChannel::StartOnLoop(CefThreadId id, FrameHandler on_frame, ClosedHandler on_closed) {
  StartWriter();
  loop_on_frame_ = std::move(on_frame);
  loop_on_closed_ = std::move(on_closed);
  ChannelPump::ForThread(id)->Add(shared_from_this());
}

void MessageChannel::StartWriter() {
  {
    std::lock_guard<std::mutex> guard(lock_);
    running_threads_ = 2;
  }
  auto self = shared_from_this();
  std::thread([self] { self->WriteLoop(); }).detach();
}

bool MessageChannel::Send(CefRefPtr<CefListValue> frame) {
  return SendFrame(EncodeFrame(frame), [frame] { return FrameLabel(frame); });
}

bool MessageChannel::SendProcessMessage(CefRefPtr<CefProcessMessage> message) {
  if (!message || !message->IsValid()) return false;
  const CefString name = message->GetName();
  return SendFrame(
      EncodeProcessMessageFrame(kFrameProcessMessage, name, message->GetArgumentList()),
      [name] { return ProcessMessageLabel(name); });
}

bool MessageChannel::SendFrame(std::string bytes, const std::function<std::string()>& label) {
  const size_t payload_size = bytes.size() - kFrameHeaderSize;
  // The peer would take a larger frame for a broken one and close the channel: refusing it
  // here keeps the channel, and the renderer behind it, for the messages that follow.
  if (payload_size > MaxFrameSize()) {
    LOG(ERROR) << label() << " of " << payload_size
               << " bytes not sent: a message may take at most " << MaxFrameSize() << " bytes";
    return false;
  }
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
  // Only the writer thread waits for the end of a write, and only when it has work then: a
  // wake-up for nothing would cost it a context switch a frame.
  if (!queue_.empty() || closing_) changed_.notify_all();
  return true;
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

bool MessageChannel::WriteAll(std::vector<std::string>& frames) {
  std::vector<iovec> parts(frames.size());
  for (size_t i = 0; i < frames.size(); ++i) parts[i] = {frames[i].data(), frames[i].size()};
  size_t first = 0;
  while (first < parts.size()) {
    msghdr message = {};
    message.msg_iov = parts.data() + first;
    message.msg_iovlen = parts.size() - first;
    ssize_t n = sendmsg(fd_, &message, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    for (size_t done = static_cast<size_t>(n); done > 0;) {
      const size_t taken = std::min(done, parts[first].iov_len);
      parts[first].iov_base = static_cast<char*>(parts[first].iov_base) + taken;
      parts[first].iov_len -= taken;
      done -= taken;
      if (parts[first].iov_len == 0) ++first;
    }
  }
  return true;
}

void MessageChannel::ReadLoop(FrameHandler on_frame, ClosedHandler on_closed) {
  while (reader_.ReadOnce(true, on_frame) != FrameReader::Result::kEnded) {
  }
  EndReading(on_closed);
}

bool MessageChannel::ReadFromLoop() {
  if (reader_.ReadOnce(false, loop_on_frame_) != FrameReader::Result::kEnded) return true;
  EndReading(loop_on_closed_);
  return false;
}

void MessageChannel::ContinueReadingOnOwnThread(CefThreadId id) {
  FrameHandler on_frame = std::move(loop_on_frame_);
  ClosedHandler on_closed = std::move(loop_on_closed_);
  auto posted_frame = [id, on_frame](CefRefPtr<CefListValue> frame) {
    if (on_frame) CefPostTask(id, std::function<void()>([on_frame, frame] { on_frame(frame); }));
  };
  auto posted_closed = [id, on_closed] {
    if (on_closed) CefPostTask(id, std::function<void()>(on_closed));
  };
  auto self = shared_from_this();
  std::thread([self, posted_frame, posted_closed] {
    self->ReadLoop(posted_frame, posted_closed);
  }).detach();
}

void MessageChannel::EndReading(const ClosedHandler& on_closed) {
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
    // What piled up goes in one call: fewer system calls, and fewer socket buffers for the
    // reader to walk, than a call a frame.
    std::vector<std::string> batch;
    size_t batch_bytes = 0;
    while (!queue_.empty() && batch.size() < kMaxBatchFrames && batch_bytes < kMaxBatchBytes) {
      batch_bytes += queue_.front().size();
      batch.push_back(std::move(queue_.front()));
      queue_.pop_front();
    }
    writing_ = true;
    guard.unlock();
    const bool written = WriteAll(batch);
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
