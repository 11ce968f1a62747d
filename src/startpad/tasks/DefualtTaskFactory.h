/*
 * Declares the concrete factory behind the TaskFactory interface. Callers receive plain Task
 * pointers, so code that queues work does not depend on the concrete task classes. Chains are
 * built from the end: a follow-up is created first and then handed to the task that may queue it.
 */
#ifndef STARTPAD_TASKS_DEFUALTTASKFACTORY_H_
#define STARTPAD_TASKS_DEFUALTTASKFACTORY_H_

#include "startpad/tasks/TaskFactory.h"

// A forward declaration is enough, since the class holds only a reference.
class LogFile;

// Makes the update flow's tasks, each owned by a shared pointer from its creation and writing
// to the factory's log.
class DefualtTaskFactory : public TaskFactory {
 public:
  explicit DefualtTaskFactory(LogFile& log);

  std::shared_ptr<Task> createCheckConfigurationTask() override;
  // |tries| is the total number of attempts; with zero, the download counts as failed without a
  // request.
  std::shared_ptr<Task> createDownloadFileTask(std::string url, std::string path,
                                               std::string label, int tries, std::string sha1,
                                               std::shared_ptr<Task> success,
                                               std::shared_ptr<Task> failure) override;
  std::shared_ptr<Task> createFailMessageTask(std::string message, bool notInstalled) override;
  std::shared_ptr<Task> createInstallJavaTask(std::string archiveBase, File target,
                                              std::shared_ptr<Task> success,
                                              std::shared_ptr<Task> failure) override;
  // Unlike the jar and Java installs, this takes no archive path.
  std::shared_ptr<Task> createInstallLauncherLibraryTask(std::shared_ptr<Task> success,
                                                         std::shared_ptr<Task> failure) override;
  std::shared_ptr<Task> createInstallLauncherJarTask(std::string archiveBase,
                                                     std::shared_ptr<Task> success,
                                                     std::shared_ptr<Task> failure) override;
  std::shared_ptr<Task> createStartLibraryTask() override;
  std::shared_ptr<Task> createStartJarTask() override;
  std::shared_ptr<Task> createUpdateLauncherTask(std::string archivePath,
                                                 std::shared_ptr<Task> failure) override;
  std::shared_ptr<Task> createWarnLogTask(std::string message) override;

 private:
  // Not owned. As a reference member it also rules out assigning one factory to another.
  LogFile& log;
};

#endif  // STARTPAD_TASKS_DEFUALTTASKFACTORY_H_
