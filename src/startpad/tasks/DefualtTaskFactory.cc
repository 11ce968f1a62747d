/*
 * Builds each task with make_shared and passes it the factory's log and the factory itself, so a
 * running task can create its own follow-ups. Shared ownership from the start matters because
 * tasks call shared_from_this when they queue others, which requires an owning shared pointer.
 * Strings and follow-up tasks arrive by value and are moved on, which saves copies.
 */
#include "startpad/tasks/DefualtTaskFactory.h"

#include "startpad/files/File.h"
#include "startpad/tasks/CheckConfigurationTask.h"
#include "startpad/tasks/DownloadFileTask.h"
#include "startpad/tasks/FailMessageTask.h"
#include "startpad/tasks/InstallJavaTask.h"
#include "startpad/tasks/InstallLauncherJarTask.h"
#include "startpad/tasks/InstallLauncherLibraryTask.h"
#include "startpad/tasks/StartJarTask.h"
#include "startpad/tasks/StartLibraryTask.h"
#include "startpad/tasks/UpdateLauncherTask.h"
#include "startpad/tasks/WarnLogTask.h"

// The log is kept by reference, so it must outlive both the factory and the tasks made here.
DefualtTaskFactory::DefualtTaskFactory(LogFile& log) : log(log) {}

// Takes no follow-ups: this task decides at run time what comes next.
std::shared_ptr<Task> DefualtTaskFactory::createCheckConfigurationTask() {
  return std::make_shared<CheckConfigurationTask>(log, *this);
}

// Either follow-up may be null, and then the download queues nothing for that result. The digest
// is compared as plain text, so |sha1| must be spelled as File::getSHA1 spells it.
std::shared_ptr<Task> DefualtTaskFactory::createDownloadFileTask(
    std::string url, std::string path, std::string label, int tries, std::string sha1,
    std::shared_ptr<Task> success, std::shared_ptr<Task> failure) {
  return std::make_shared<DownloadFileTask>(std::move(url), std::move(path), std::move(label),
                                            tries, std::move(sha1), std::move(success),
                                            std::move(failure), log, *this);
}

// CheckConfigurationTask passes true for |notInstalled| when there is no earlier copy to fall back
// on, as with an empty latestJava, and false when only an update failed.
std::shared_ptr<Task> DefualtTaskFactory::createFailMessageTask(std::string message,
                                                                bool notInstalled) {
  return std::make_shared<FailMessageTask>(std::move(message), notInstalled, log, *this);
}

// |archiveBase| comes without the ".lzma" under which the download was stored.
std::shared_ptr<Task> DefualtTaskFactory::createInstallJavaTask(std::string archiveBase,
                                                                File target,
                                                                std::shared_ptr<Task> success,
                                                                std::shared_ptr<Task> failure) {
  return std::make_shared<InstallJavaTask>(std::move(archiveBase), target, std::move(success),
                                           std::move(failure), log, *this);
}

std::shared_ptr<Task> DefualtTaskFactory::createInstallLauncherLibraryTask(
    std::shared_ptr<Task> success, std::shared_ptr<Task> failure) {
  return std::make_shared<InstallLauncherLibraryTask>(std::move(success), std::move(failure),
                                                      log, *this);
}

// As with the Java install, the caller passes the common base of the archive names, not the
// downloaded file's full name.
std::shared_ptr<Task> DefualtTaskFactory::createInstallLauncherJarTask(
    std::string archiveBase, std::shared_ptr<Task> success, std::shared_ptr<Task> failure) {
  return std::make_shared<InstallLauncherJarTask>(std::move(archiveBase), std::move(success),
                                                  std::move(failure), log, *this);
}

// Needs no arguments because a task receives the platform and the settings when it is run.
std::shared_ptr<Task> DefualtTaskFactory::createStartLibraryTask() {
  return std::make_shared<StartLibraryTask>(log, *this);
}

std::shared_ptr<Task> DefualtTaskFactory::createStartJarTask() {
  return std::make_shared<StartJarTask>(log, *this);
}

// |archivePath| has to equal the target of the download that precedes this task.
std::shared_ptr<Task> DefualtTaskFactory::createUpdateLauncherTask(
    std::string archivePath, std::shared_ptr<Task> failure) {
  return std::make_shared<UpdateLauncherTask>(std::move(archivePath), std::move(failure), log,
                                              *this);
}

std::shared_ptr<Task> DefualtTaskFactory::createWarnLogTask(std::string message) {
  return std::make_shared<WarnLogTask>(std::move(message), log, *this);
}
