#ifndef STARTPAD_TASKS_DOWNLOADFILETASK_H_
#define STARTPAD_TASKS_DOWNLOADFILETASK_H_

#include <atomic>
#include <memory>

#include "startpad/files/File.h"
#include "startpad/tasks/Task.h"

class HTTPRequest;

// Downloads one file into its target path with progress on the window, checks its SHA-1
// digest, tries a bounded number of times and then queues its success or failure task.
class DownloadFileTask : public Task {
 public:
  DownloadFileTask(std::string url, std::string path, std::string label, int tries,
                   std::string sha1, std::shared_ptr<Task> success,
                   std::shared_ptr<Task> failure, LogFile& log, TaskFactory& factory);

  // False only when the user aborted the download.
  bool run(TaskRunner& runner, Platform* platform, Window& window, Settings& settings,
           std::shared_ptr<Task> parent) override;

  // Diagnostics about a downloaded file that failed its digest check.
  void showFailedFileSize();
  void showDataOfFailedFile();

 private:
  enum class Outcome { kDone, kFailed, kAborted };

  Outcome tryOnce(Window& window);
  Outcome checkDigest();

  std::string url;
  File target;
  std::string sha1;
  std::string label;
  int tries;
  std::shared_ptr<Task> success;
  std::shared_ptr<Task> failure;
  // Set by the window's close handler; a close between two tries still stops the next one.
  std::shared_ptr<std::atomic<bool>> abortRequested;
};

#endif  // STARTPAD_TASKS_DOWNLOADFILETASK_H_
