#ifndef OSX_IO_OSXPROCESS_H_
#define OSX_IO_OSXPROCESS_H_

#include <sys/types.h>

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <boost/filesystem/path.hpp>

#include "osx/io/Process.h"

// The game as a child process with its standard output on a pipe. A reader thread delivers
// the output and a waiter thread reaps the child; both hold a reference, so the handlers
// never run on a destroyed object.
class OSXProcess : public Process, public std::enable_shared_from_this<OSXProcess> {
 public:
  // Made through Process::Create, which resolves both paths first.
  OSXProcess(boost::filesystem::path workingDirectory, boost::filesystem::path executable,
             std::vector<std::string> arguments);
  ~OSXProcess() override;

  bool Start(std::string& error) override;
  bool OnClose(std::function<void(int)> handler, std::string& error) override;
  bool TrackGameLog(std::string& error, std::function<void(std::string)> handler) override;
  boost::filesystem::path GetExecutable() const override;

 private:
  std::optional<std::string> Spawn(int outputFd);
  void ReadOutput(int fd);
  void DeliverOutput(const std::string& piece);
  void MarkOutputEnded();
  void WaitForExit();
  void WaitForOutputEnd();
  void DetachOutput();
  void ReportExit(int status);
  void DeliverLatchedExit();

  const boost::filesystem::path workingDirectory;
  const boost::filesystem::path executable;
  const std::vector<std::string> arguments;

  // Handlers are called with their slot's mutex held, so once a replacement returns the old
  // handler is never called again.
  std::mutex outputMutex;
  std::function<void(std::string)> outputHandler;
  bool outputDetached = false;

  std::mutex closeMutex;
  std::function<void(int)> closeHandler;
  std::optional<int> exitStatus;  // kept for a handler registered after the exit
  bool exitDelivered = false;

  std::mutex outputEndMutex;
  std::condition_variable outputEndChanged;
  bool outputEnded = false;

  std::mutex startMutex;
  bool started = false;
  pid_t pid = -1;
};

#endif  // OSX_IO_OSXPROCESS_H_
