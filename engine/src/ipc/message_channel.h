// One end of the socket between the browser process and a renderer: frames of encoded value
// lists. A sender writes its frame itself when nothing is queued and the socket takes it; the
// rest goes to a writer thread of the channel's own, so that senders never block. Frames are
// read either by a reader thread of the channel's own or by the loop of the thread that handles
// them, which then waits on the socket together with its tasks: a frame wakes one thread only.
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
#include <vector>

#include "include/cef_process_message.h"
#include "include/cef_task.h"
#include "include/cef_values.h"
#include "src/ipc/frame_reader.h"

namespace cefengine {

// The largest encoded frame either end sends or accepts (512 MiB); a larger announced frame
// can only come from a broken peer and closes the channel.
uint32_t MaxFrameSize();
// Lowers the limit for this process (0 restores it), so that tests need not move 512 MiB.
void SetMaxFrameSizeForTesting(uint32_t size);

class MessageChannel : public std::enable_shared_from_this<MessageChannel> {
 public:
  // Called on the reading thread: each frame in order, then once the end.
  typedef FrameReader::FrameHandler FrameHandler;
  typedef std::function<void()> ClosedHandler;

  // Takes ownership of |fd|, a connected stream socket.
  static std::shared_ptr<MessageChannel> Create(int fd);
  ~MessageChannel();

  MessageChannel(const MessageChannel&) = delete;
  MessageChannel& operator=(const MessageChannel&) = delete;

  // Reads on a thread of the channel's own.
  void Start(FrameHandler on_frame, ClosedHandler on_closed);
  // Reads on the loop thread |id| (TID_UI, TID_RENDERER) while its loop runs, which calls the
  // handlers itself. Once the loop has ended, a reader thread of the channel's own takes over
  // and posts the handlers' calls to |id|.
  void StartOnLoop(CefThreadId id, FrameHandler on_frame, ClosedHandler on_closed);

  // Queues |frame| and returns at once; false once the channel is closed, and false with an
  // error line when the frame is larger than MaxFrameSize() (the channel stays open).
  bool Send(CefRefPtr<CefListValue> frame);
  // Sends |message| as a kFrameProcessMessage frame, as Send would; false for an invalid one.
  bool SendProcessMessage(CefRefPtr<CefProcessMessage> message);

  // Writes what is queued, then ends both directions. Any thread.
  void CloseAfterFlush();
  // Ends both directions now; queued frames are dropped. Any thread.
  void CloseNow();

  // Waits until reading and the writer thread have ended; not on the reading thread.
  void WaitUntilStopped();

  // For the loop that reads (ChannelPump), on its thread.
  int fd() const { return fd_; }
  // Takes what the socket holds and handles the frames it completed; false once reading ended
  // (the closed handler has run then).
  bool ReadFromLoop();
  // The loop ended: reading goes on on a thread of the channel's own, posting to |id|.
  void ContinueReadingOnOwnThread(CefThreadId id);

 private:
  explicit MessageChannel(int fd);

  // |bytes| is a whole frame; |label| names it in the error line of a refusal.
  bool SendFrame(std::string bytes, const std::function<std::string()>& label);
  void StartWriter();
  void ReadLoop(FrameHandler on_frame, ClosedHandler on_closed);
  void EndReading(const ClosedHandler& on_closed);
  void WriteLoop();
  // Blocks until all of |frames| is written; false when the socket failed.
  bool WriteAll(std::vector<std::string>& frames);
  // The bytes written before the socket was full or failed.
  size_t WriteWithoutBlocking(const std::string& bytes);
  void MarkThreadDone();

  static constexpr size_t kMaxBatchFrames = 256;
  static constexpr size_t kMaxBatchBytes = 256 * 1024;

  const int fd_;
  // Touched by whichever reads: the reader thread, or the loop thread before it hands over.
  FrameReader reader_;
  FrameHandler loop_on_frame_;
  ClosedHandler loop_on_closed_;

  std::mutex lock_;
  std::condition_variable changed_;
  std::deque<std::string> queue_;
  bool closing_ = false;
  bool flush_before_close_ = false;
  // A thread is writing a frame; the others wait their turn in the queue.
  bool writing_ = false;
  // Reading and the writer thread.
  int running_threads_ = 0;
};

}  // namespace cefengine

#endif  // CEF_SRC_IPC_MESSAGE_CHANNEL_H_
