// The message channel between two ends of a socketpair: frames written by their senders or by
// the writer thread arrive whole and in each sender's order, and a flush before close loses none;
// read by a loop thread, frames are handled on it, and reading goes on once its loop ended; a
// broken frame ends the channel after the frames before it, whoever reads.
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <future>
#include <latch>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "gtest/gtest.h"
#include "include/cef_values.h"
#include "include/test/cef_test_support.h"
#include "src/ipc/message_channel.h"

namespace {

using cefengine::MessageChannel;

constexpr auto kPatience = std::chrono::seconds(60);

enum class Reading { kOwnThread, kRendererLoop };

// The receiving end: remembers every frame and whether the channel ended, and whether every
// call came on the thread that was to read.
class Receiver {
 public:
  explicit Receiver(std::shared_ptr<MessageChannel> channel, Reading reading = Reading::kOwnThread)
      : channel_(std::move(channel)), reading_(reading) {
    auto on_frame = [this](CefRefPtr<CefListValue> frame) {
      std::lock_guard<std::mutex> lock(mutex_);
      NoteThread();
      frames_.push_back(frame);
      changed_.notify_all();
    };
    auto on_closed = [this] {
      std::lock_guard<std::mutex> lock(mutex_);
      NoteThread();
      closed_ = true;
      changed_.notify_all();
    };
    if (reading == Reading::kOwnThread)
      channel_->Start(on_frame, on_closed);
    else
      channel_->StartOnLoop(TID_RENDERER, on_frame, on_closed);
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
  bool CalledOnTheReadingThread() {
    std::lock_guard<std::mutex> lock(mutex_);
    return on_the_reading_thread_;
  }

 private:
  void NoteThread() {
    if (CefCurrentlyOn(TID_RENDERER) != (reading_ == Reading::kRendererLoop))
      on_the_reading_thread_ = false;
  }

  std::shared_ptr<MessageChannel> channel_;
  const Reading reading_;
  bool on_the_reading_thread_ = true;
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

// Frames as the peer's writer puts them on the socket.
std::string Framed(const std::string& payload) {
  const uint32_t size = static_cast<uint32_t>(payload.size());
  std::string bytes;
  for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<char>(size >> (8 * i)));
  return bytes + payload;
}

bool WriteAll(int fd, const std::string& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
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

TEST(MessageChannelTest, ALoopThatReadsHandlesEveryFrameOnItsThreadInOrderThenTheEnd) {
  cefengine::ScopedTestEngineThreads threads(/*with_renderer=*/true);
  Pair pair;
  Receiver receiver(pair.receiving, Reading::kRendererLoop);
  // Bursts of small frames that one receive brings together, and frames larger than a
  // receive's buffer between them.
  constexpr int kFrames = 3000;
  auto size_of = [](int sequence) -> size_t { return sequence % 1000 == 999 ? 3u << 20 : 20; };
  for (int i = 0; i < kFrames; ++i) ASSERT_TRUE(pair.sending->Send(Frame(0, i, size_of(i))));
  pair.sending->CloseAfterFlush();

  ASSERT_TRUE(receiver.WaitForClose());
  std::vector<CefRefPtr<CefListValue>> frames = receiver.Frames();
  ASSERT_EQ(static_cast<size_t>(kFrames), frames.size());
  for (int i = 0; i < kFrames; ++i)
    ASSERT_TRUE(frames[i]->IsEqual(Frame(0, i, size_of(i)))) << "frame " << i;
  EXPECT_TRUE(receiver.CalledOnTheReadingThread());
}

TEST(MessageChannelTest, ReadingGoesOnOnceTheLoopThatReadEnded) {
  Pair pair;
  auto threads = std::make_unique<cefengine::ScopedTestEngineThreads>(/*with_renderer=*/true);
  Receiver receiver(pair.receiving, Reading::kRendererLoop);
  ASSERT_TRUE(pair.sending->Send(Frame(0, 0, 10)));
  ASSERT_TRUE(receiver.WaitForFrames(1));
  threads.reset();
  // Nobody handles these any more, but they must be read for the sender to finish its flush,
  // and the end must still end the receiving side.
  ASSERT_TRUE(pair.sending->Send(Frame(0, 1, 8u << 20)));
  pair.sending->CloseAfterFlush();
  auto stopped = std::async(std::launch::async, [&] {
    pair.sending->WaitUntilStopped();
    pair.receiving->WaitUntilStopped();
  });
  EXPECT_EQ(std::future_status::ready, stopped.wait_for(kPatience));
  EXPECT_EQ(1u, receiver.Frames().size());
}

// A frame that announces more than a frame may hold, or whose bytes do not decode, ends the
// channel: the frames before it are handled, none after it.
TEST(MessageChannelTest, ABrokenFrameEndsTheChannelAfterTheFramesBeforeIt) {
  cefengine::SetMaxFrameSizeForTesting(1u << 20);
  const std::string good = cefengine::EncodeListValue(Frame(0, 0, 100));
  std::string oversized_header = Framed(std::string(4, '\0'));
  const uint32_t too_large = (1u << 20) + 1;
  for (int i = 0; i < 4; ++i) oversized_header[i] = static_cast<char>(too_large >> (8 * i));
  const struct {
    const char* name;
    std::string broken;
  } cases[] = {
      {"announces too much", oversized_header},
      {"does not decode", Framed("\x01\x00\x00\x00\x63")},
      {"claims more items than it holds", Framed("\xff\xff\x00\x00\x02")},
  };
  cefengine::ScopedTestEngineThreads threads(/*with_renderer=*/true);
  for (Reading reading : {Reading::kOwnThread, Reading::kRendererLoop}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (reading == Reading::kOwnThread ? ", own thread" : ", loop"));
      int fds[2];
      ASSERT_EQ(0, socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds));
      Receiver receiver(MessageChannel::Create(fds[1]), reading);
      ASSERT_TRUE(WriteAll(fds[0], Framed(good) + c.broken + Framed(good)));
      EXPECT_TRUE(receiver.WaitForClose());
      std::vector<CefRefPtr<CefListValue>> frames = receiver.Frames();
      ASSERT_EQ(1u, frames.size());
      EXPECT_TRUE(frames[0]->IsEqual(Frame(0, 0, 100)));
      EXPECT_TRUE(receiver.CalledOnTheReadingThread());
      close(fds[0]);
    }
  }
  cefengine::SetMaxFrameSizeForTesting(0);
}
