// The message channel between two ends of a socketpair: frames written by their senders or by
// the writer thread arrive whole and in each sender's order, and a flush before close loses none.
#include <sys/socket.h>

#include <chrono>
#include <condition_variable>
#include <latch>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "gtest/gtest.h"
#include "include/cef_values.h"
#include "src/ipc/message_channel.h"

namespace {

using cefengine::MessageChannel;

constexpr auto kPatience = std::chrono::seconds(60);

// The receiving end: remembers every frame and whether the channel ended.
class Receiver {
 public:
  explicit Receiver(std::shared_ptr<MessageChannel> channel) : channel_(std::move(channel)) {
    channel_->Start(
        [this](CefRefPtr<CefListValue> frame) {
          std::lock_guard<std::mutex> lock(mutex_);
          frames_.push_back(frame);
          changed_.notify_all();
        },
        [this] {
          std::lock_guard<std::mutex> lock(mutex_);
          closed_ = true;
          changed_.notify_all();
        });
  }
  ~Receiver() {
    channel_->CloseNow();
    channel_->WaitUntilStopped();
  }

  // Also returns when the channel ended early, as it does on a broken frame.
  bool WaitForFrames(size_t count) {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait_for(lock, kPatience, [&] { return frames_.size() >= count || closed_; });
    return frames_.size() >= count;
  }
  bool WaitForClose() {
    std::unique_lock<std::mutex> lock(mutex_);
    return changed_.wait_for(lock, kPatience, [&] { return closed_; });
  }
  std::vector<CefRefPtr<CefListValue>> Frames() {
    std::lock_guard<std::mutex> lock(mutex_);
    return frames_;
  }

 private:
  std::shared_ptr<MessageChannel> channel_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<CefRefPtr<CefListValue>> frames_;
  bool closed_ = false;
};

// [sender, sequence, body]
CefRefPtr<CefListValue> Frame(int sender, int sequence, size_t body_size) {
  CefRefPtr<CefListValue> frame = CefListValue::Create();
  frame->SetInt(0, sender);
  frame->SetInt(1, sequence);
  std::string body(body_size, static_cast<char>('a' + (sender + sequence) % 26));
  frame->SetBinary(2, CefBinaryValue::Create(body.data(), body.size()));
  return frame;
}

struct Pair {
  Pair() {
    int fds[2];
    EXPECT_EQ(0, socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds));
    sending = MessageChannel::Create(fds[0]);
    receiving = MessageChannel::Create(fds[1]);
    sending->Start(nullptr, nullptr);
  }
  ~Pair() {
    sending->CloseNow();
    sending->WaitUntilStopped();
  }
  std::shared_ptr<MessageChannel> sending;
  std::shared_ptr<MessageChannel> receiving;
};

}  // namespace

TEST(MessageChannelTest, FramesLargerThanTheSocketTakesArriveWholeAndInEachSendersOrder) {
  Pair pair;
  Receiver receiver(pair.receiving);
  constexpr int kSenders = 8;
  constexpr int kFrames = 40;
  // Every fourth frame is far larger than a socket buffer, so senders leave rests to the writer
  // thread while the others keep sending.
  auto size_of = [](int sequence) -> size_t { return sequence % 4 == 0 ? 1u << 20 : 100; };
  // All start at once, so that frames are queued while a sender writes its own.
  std::latch start(kSenders);
  std::vector<std::thread> senders;
  for (int sender = 0; sender < kSenders; ++sender) {
    senders.emplace_back([&, sender] {
      start.arrive_and_wait();
      for (int i = 0; i < kFrames; ++i) EXPECT_TRUE(pair.sending->Send(Frame(sender, i, size_of(i))));
    });
  }
  for (std::thread& sender : senders) sender.join();

  ASSERT_TRUE(receiver.WaitForFrames(kSenders * kFrames));
  std::map<int, int> next;
  for (const CefRefPtr<CefListValue>& frame : receiver.Frames()) {
    const int sender = frame->GetInt(0);
    const int sequence = frame->GetInt(1);
    EXPECT_EQ(next[sender], sequence) << "sender " << sender;
    next[sender] = sequence + 1;
    EXPECT_TRUE(frame->IsEqual(Frame(sender, sequence, size_of(sequence))))
        << "sender " << sender << ", frame " << sequence;
  }
  for (int sender = 0; sender < kSenders; ++sender) EXPECT_EQ(kFrames, next[sender]);
}

TEST(MessageChannelTest, CloseAfterFlushDeliversWhatWasSentFirst) {
  Pair pair;
  Receiver receiver(pair.receiving);
  EXPECT_TRUE(pair.sending->Send(Frame(0, 0, 4u << 20)));
  EXPECT_TRUE(pair.sending->Send(Frame(0, 1, 10)));
  pair.sending->CloseAfterFlush();
  EXPECT_FALSE(pair.sending->Send(Frame(0, 2, 10)));

  ASSERT_TRUE(receiver.WaitForClose());
  std::vector<CefRefPtr<CefListValue>> frames = receiver.Frames();
  ASSERT_EQ(2u, frames.size());
  EXPECT_TRUE(frames[0]->IsEqual(Frame(0, 0, 4u << 20)));
  EXPECT_TRUE(frames[1]->IsEqual(Frame(0, 1, 10)));
}
