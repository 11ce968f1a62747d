/*
 * Passes the blocks of one file through two queues, each drained by a detached thread: the first
 * hands blocks to the inspect callback, the second writes them. A block enters `toInspect` or,
 * when it needs no inspection, `toWrite` directly, and once written its buffer goes back to the
 * producer through `spareBuffers`. One mutex guards the queues and state flags, while inspecting,
 * writing and the `released` calls happen outside it. Finish lets both queues drain before the
 * file is closed; Abandon or a failed write empties them at once.
 */
#include "shared/io/SequencedFileWriter.h"

#include <pthread.h>

#include <cerrno>
#include <functional>
#include <system_error>
#include <thread>
#include <utility>

#include "include/base/cef_logging.h"
#include "include/wrapper/cef_closure_task.h"

namespace {

bool StartThread(const char* name, std::function<void()> run) {
  try {
    // Detached: the thread holds the writer, and nobody has to wait for its last write.
    std::thread([name, run] {
      // `name` is captured as a pointer and read on the new thread, so it has to be a literal or
      // live as long. Linux accepts at most 15 characters here; "download_write" has 14.
      pthread_setname_np(pthread_self(), name);
      run();
    }).detach();
    return true;
  } catch (const std::system_error& error) {
    LOG(WARNING) << "No thread to write a download with: " << error.what();
    return false;
  }
}

}  // namespace

CefRefPtr<SequencedFileWriter> SequencedFileWriter::Start(
    CefRefPtr<ExclusiveFileWriteHandler> file,
    InspectCallback inspect,
    ReleasedCallback released) {
  // Read before `inspect` is moved into the writer, because a moved-from std::function has no
  // specified state.
  const bool inspects = static_cast<bool>(inspect);
  CefRefPtr<SequencedFileWriter> writer =
      new SequencedFileWriter(file, std::move(inspect), std::move(released));
  // The inspecting thread never touches the file: when the writing thread cannot start after
  // it, the file is still the caller's.
  if (inspects && !StartThread("download_see", [writer] { writer->InspectAll(); })) {
    writer->file = nullptr;
    return nullptr;
  }
  if (!StartThread("download_write", [writer] { writer->WriteAll(); })) {
    writer->file = nullptr;
    // The inspecting thread may already be waiting for blocks. Abandon ends its loop, which also
    // lets go of the reference that thread holds on the writer.
    writer->Abandon();
    return nullptr;
  }
  return writer;
}

SequencedFileWriter::SequencedFileWriter(CefRefPtr<ExclusiveFileWriteHandler> file,
                                         InspectCallback inspect,
                                         ReleasedCallback released)
    : file(std::move(file)),
      inspect(std::move(inspect)),
      inspects(static_cast<bool>(this->inspect)),
      released(std::move(released)),
      inspecting(inspects) {}

bool SequencedFileWriter::Write(std::string block, bool seen) {
  // An empty block is neither queued nor released; the answer only tells whether a write has
  // failed so far.
  if (block.empty())
    return !WriteError();
  bool toBeSeen = false;
  {
    // The flags are checked under the same lock as the push, so no block can enter a queue that
    // Abandon or Written has just emptied; nobody would release it there. A block that was already
    // seen goes straight to `toWrite`, so it keeps its place only when no earlier block is still
    // waiting to be inspected.
    std::lock_guard<std::mutex> guard(lock);
    if (failed || abandoned)
      return false;
    toBeSeen = inspects && !seen;
    (toBeSeen ? toInspect : toWrite).push_back(std::move(block));
  }
  (toBeSeen ? inspectable : writable).notify_one();
  return true;
}

std::string SequencedFileWriter::TakeBuffer() {
  std::string buffer;
  {
    std::lock_guard<std::mutex> guard(lock);
    if (!spareBuffers.empty()) {
      buffer = std::move(spareBuffers.back());
      spareBuffers.pop_back();
    }
  }
  // A spare buffer was cleared but normally keeps its memory, so this allocates mainly for new
  // buffers, and does so outside the lock.
  buffer.reserve(kBlockSize);
  return buffer;
}

boost::system::error_code SequencedFileWriter::WriteError() {
  std::lock_guard<std::mutex> guard(lock);
  return writeError;
}

void SequencedFileWriter::Finish(FinishedCallback callback) {
  {
    std::lock_guard<std::mutex> guard(lock);
    finished = std::move(callback);
    // Null when the calling thread has no task runner; ReportFinished then drops the outcome
    // without calling back.
    finishedRunner = CefTaskRunner::GetForCurrentThread();
    finishing = true;
  }
  inspectable.notify_one();
  writable.notify_one();
}

void SequencedFileWriter::Abandon() {
  std::deque<std::string> droppedToInspect;
  std::deque<std::string> droppedToWrite;
  FinishedCallback unreported;
  {
    std::lock_guard<std::mutex> guard(lock);
    abandoned = true;
    // The queues are swapped out here and released after the lock is gone, because a `released`
    // callback that calls back into the writer would deadlock on it. A block that a thread has
    // already taken is not among them; that thread releases it in Inspected or Written.
    droppedToInspect.swap(toInspect);
    droppedToWrite.swap(toWrite);
    unreported.swap(finished);
  }
  NotifyAll();
  Release(droppedToInspect);
  Release(droppedToWrite);
}

void SequencedFileWriter::InspectAll() {
  std::string block;
  while (NextToInspect(block)) {
    inspect(block.data(), block.size());
    Inspected(std::move(block));
    block = std::string();
  }
  // What the callback holds goes with the last block seen.
  inspect = nullptr;
  {
    std::lock_guard<std::mutex> guard(lock);
    // Cleared only after the last block has reached `toWrite`. Until then the writing thread
    // treats an empty queue as a pause, even when Finish was called, and so cannot close the file
    // too early.
    inspecting = false;
  }
  writable.notify_one();
}

bool SequencedFileWriter::NextToInspect(std::string& block) {
  std::unique_lock<std::mutex> guard(lock);
  inspectable.wait(guard,
                   [this] { return abandoned || failed || finishing || !toInspect.empty(); });
  // `finishing` alone does not end the step: blocks still queued are handed out first, and only an
  // empty queue stops it.
  if (abandoned || failed || toInspect.empty())
    return false;
  block = std::move(toInspect.front());
  toInspect.pop_front();
  return true;
}

void SequencedFileWriter::Inspected(std::string block) {
  const size_t length = block.size();
  bool dropped = false;
  {
    std::lock_guard<std::mutex> guard(lock);
    dropped = abandoned || failed;
    if (!dropped)
      toWrite.push_back(std::move(block));
  }
  if (!dropped) {
    writable.notify_one();
    return;
  }
  // After a failure or Abandon the block is dropped here, outside the lock.
  if (released)
    released(length);
}

void SequencedFileWriter::WriteAll() {
  std::string block;
  while (NextToWrite(block)) {
    const bool ok = file->Write(block.data(), block.size(), 1) == 1;
    Written(std::move(block), ok);
    block = std::string();
  }
  Outcome outcome;
  {
    std::lock_guard<std::mutex> guard(lock);
    outcome.writeError = writeError;
  }
  const boost::system::error_code closed = file->Close();
  if (!outcome.writeError)
    outcome.closeError = closed;
  // The caller may keep the writer long after this thread has ended, so the file is let go here
  // and not with the writer.
  file = nullptr;
  ReportFinished(outcome);
}

bool SequencedFileWriter::NextToWrite(std::string& block) {
  std::unique_lock<std::mutex> guard(lock);
  // `failed` does not end this wait. After a failed write the thread stays here until Finish or
  // Abandon is called, so the producer has to call one of them for the file to be closed and the
  // thread to end.
  writable.wait(guard, [this] {
    return abandoned || !toWrite.empty() || (finishing && !inspecting);
  });
  if (abandoned || toWrite.empty())
    return false;
  block = std::move(toWrite.front());
  toWrite.pop_front();
  return true;
}

void SequencedFileWriter::Written(std::string block, bool ok) {
  std::deque<std::string> droppedToInspect;
  std::deque<std::string> droppedToWrite;
  const size_t length = block.size();
  {
    std::lock_guard<std::mutex> guard(lock);
    if (!ok && !failed) {
      failed = true;
      writeError = file->LastError();
      // A failed write without an error code is given EIO, since WriteError and the outcome signal
      // failure only through a code that is set.
      if (!writeError)
        writeError = boost::system::error_code(EIO, boost::system::system_category());
      // What follows a failed write can never make a whole file.
      droppedToInspect.swap(toInspect);
      droppedToWrite.swap(toWrite);
    }
    // No more buffers are ever kept than blocks were under way at once, which the producer
    // bounds.
    if (ok) {
      block.clear();
      // Stored before `released` runs below, so a producer that resumes on that call already finds
      // this buffer in TakeBuffer.
      spareBuffers.push_back(std::move(block));
    }
  }
  if (!ok)
    NotifyAll();
  if (released)
    released(length);
  Release(droppedToInspect);
  Release(droppedToWrite);
}

void SequencedFileWriter::NotifyAll() {
  inspectable.notify_all();
  writable.notify_all();
}

void SequencedFileWriter::Release(const std::deque<std::string>& dropped) {
  if (!released)
    return;
  for (const std::string& block : dropped)
    released(block.size());
}

void SequencedFileWriter::ReportFinished(const Outcome& outcome) {
  FinishedCallback callback;
  CefRefPtr<CefTaskRunner> runner;
  {
    std::lock_guard<std::mutex> guard(lock);
    if (abandoned)
      return;
    callback.swap(finished);
    runner.swap(finishedRunner);
  }
  if (callback && runner)
    runner->PostTask(CefCreateClosureTask([callback, outcome] { callback(outcome); }));
}
