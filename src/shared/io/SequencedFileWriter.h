#ifndef SHARED_IO_SEQUENCEDFILEWRITER_H_
#define SHARED_IO_SEQUENCEDFILEWRITER_H_

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include <boost/system/error_code.hpp>

#include "include/cef_task.h"
#include "shared/io/ExclusiveFileWriteHandler.h"

// Writes the blocks of one file in order on a thread of its own, and has each block seen
// first (hashed) on another, so that receiving, seeing and writing go on at once. The producer
// never waits: it bounds what waits itself, by counting each block it hands over until the
// writer has released it (FileDownloadClient pauses its request then). The first failed write
// ends the writing; later blocks are dropped.
class SequencedFileWriter : public CefBaseRefCounted {
 public:
  struct Outcome {
    // The first write that failed.
    boost::system::error_code writeError;
    // Closing the file, once every write succeeded.
    boost::system::error_code closeError;
  };
  using FinishedCallback = std::function<void(Outcome)>;
  // Sees each block before it is written, in order, one call at a time.
  using InspectCallback = std::function<void(const void* data, size_t length)>;
  // Runs once for each block Write took, with its length, when it was written or dropped; on
  // any thread, never under the writer's lock.
  using ReleasedCallback = std::function<void(size_t length)>;

  // Large writes, and few hand-overs per file; small enough to stay in a core's cache
  // between being seen and being written.
  static constexpr size_t kBlockSize = 256 * 1024;

  // Takes `file` over; null when no thread can be started (`file` is then left alone).
  // `inspect` and `released` may be empty.
  static CefRefPtr<SequencedFileWriter> Start(CefRefPtr<ExclusiveFileWriteHandler> file,
                                              InspectCallback inspect,
                                              ReleasedCallback released);

  // Producer thread. Queues `block`, to be inspected unless it was `seen` already. False once
  // a write failed (WriteError tells why) or the writer was abandoned: the block is dropped,
  // and not released.
  bool Write(std::string block, bool seen);
  // Producer thread: an empty buffer for the next block, with the memory of one written
  // before when there is one.
  std::string TakeBuffer();
  boost::system::error_code WriteError();

  // Producer thread, once, after the last block: the file is closed after every block was
  // seen and written, then `finished` runs on the thread that called Finish. It never runs
  // when that thread stops taking tasks first, nor after Abandon.
  void Finish(FinishedCallback finished);

  // Any thread: drops what waits and closes the file; nothing is reported.
  void Abandon();

 private:
  SequencedFileWriter(CefRefPtr<ExclusiveFileWriteHandler> file,
                      InspectCallback inspect,
                      ReleasedCallback released);

  // The inspecting thread.
  void InspectAll();
  // The writing thread.
  void WriteAll();
  // False when nothing more comes to the step: abandoned, failed or finished with nothing
  // left.
  bool NextToInspect(std::string& block);
  bool NextToWrite(std::string& block);
  void Inspected(std::string block);
  void Written(std::string block, bool ok);
  void ReportFinished(const Outcome& outcome);
  void NotifyAll();
  void Release(const std::deque<std::string>& dropped);

  CefRefPtr<ExclusiveFileWriteHandler> file;
  InspectCallback inspect;
  const bool inspects;
  const ReleasedCallback released;

  std::mutex lock;
  // Each step waits for its blocks.
  std::condition_variable inspectable;
  std::condition_variable writable;
  std::deque<std::string> toInspect;
  std::deque<std::string> toWrite;
  std::vector<std::string> spareBuffers;
  boost::system::error_code writeError;
  bool failed = false;
  bool finishing = false;
  bool inspecting = false;
  bool abandoned = false;
  FinishedCallback finished;
  CefRefPtr<CefTaskRunner> finishedRunner;

  IMPLEMENT_REFCOUNTING(SequencedFileWriter);
};

#endif  // SHARED_IO_SEQUENCEDFILEWRITER_H_
