#ifndef STARTPAD_TASKS_TASKFACTORY_H_
#define STARTPAD_TASKS_TASKFACTORY_H_

#include <memory>
#include <string>

class File;
class Task;

// Makes every task of the update flow; tasks make their follow-up tasks through it. "success"
// and "failure" are the tasks queued after the new one's outcome and may be empty.
class TaskFactory {
 public:
  virtual std::shared_ptr<Task> createCheckConfigurationTask() = 0;
  virtual std::shared_ptr<Task> createDownloadFileTask(std::string url, std::string path,
                                                       std::string label, int tries,
                                                       std::string sha1,
                                                       std::shared_ptr<Task> success,
                                                       std::shared_ptr<Task> failure) = 0;
  // |notInstalled|: the component the message names had no installed copy.
  virtual std::shared_ptr<Task> createFailMessageTask(std::string message, bool notInstalled) = 0;
  virtual std::shared_ptr<Task> createInstallJavaTask(std::string archiveBase, File target,
                                                      std::shared_ptr<Task> success,
                                                      std::shared_ptr<Task> failure) = 0;
  virtual std::shared_ptr<Task> createInstallLauncherLibraryTask(std::shared_ptr<Task> success,
                                                                 std::shared_ptr<Task> failure) = 0;
  virtual std::shared_ptr<Task> createInstallLauncherJarTask(std::string archiveBase,
                                                             std::shared_ptr<Task> success,
                                                             std::shared_ptr<Task> failure) = 0;
  virtual std::shared_ptr<Task> createStartLibraryTask() = 0;
  virtual std::shared_ptr<Task> createStartJarTask() = 0;
  virtual std::shared_ptr<Task> createUpdateLauncherTask(std::string archivePath,
                                                         std::shared_ptr<Task> failure) = 0;
  virtual std::shared_ptr<Task> createWarnLogTask(std::string message) = 0;

 protected:
  // Nobody deletes a factory through this interface.
  ~TaskFactory() = default;
};

#endif  // STARTPAD_TASKS_TASKFACTORY_H_
