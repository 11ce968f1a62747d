/*
 * Builds a java command line and launches it in the work folder. A launch that fails queues a
 * message task at the end of the queue; run answers true either way, so the runner can reach that
 * task.
 */
#include "startpad/tasks/StartJarTask.h"

#include "startpad/configuration/Settings.h"
#include "startpad/files/File.h"
#include "startpad/platform/Platform.h"
#include "startpad/platform/ProxyInformation.h"
#include "startpad/tasks/TaskFactory.h"
#include "startpad/tasks/TaskRunner.h"

StartJarTask::StartJarTask(LogFile& log, TaskFactory& factory) : Task(log, factory) {}

std::vector<std::string> StartJarTask::javaArguments(Platform* platform,
                                                     const Settings& settings) {
  // Java hands everything after the main class to the program, so all that is appended below
  // reaches the launcher's main method and not the virtual machine. Options for the machine itself
  // would have to stand before the main class.
  std::vector<std::string> arguments{"-cp", File(settings.launcherDir, settings.jarName).path,
                                     settings.mainClass};
  if (platform->getOSFriendlyName().find("Windows 10") != std::string::npos)
    arguments.push_back("--winTen");
  const ProxyInformation& proxy = ProxyInformation::instance;
  // A host without a port, or the reverse, adds nothing; "p" and "8080" add four arguments.
  if (!proxy.port.empty() && !proxy.host.empty()) {
    arguments.insert(arguments.end(), {"--proxyHost", proxy.host, "--proxyPort", proxy.port});
  }
  for (const std::string& argument : settings.getJavaArguments())
    arguments.push_back(argument);
  return arguments;
}

bool StartJarTask::run(TaskRunner& runner, Platform* platform, Window&, Settings& settings,
                       std::shared_ptr<Task>) {
  File java(File(platform->getJavaDir(settings.x64, "."), settings.latestJava),
            platform->getJavaExecutablePath());
  if (!java.launchApplication(javaArguments(platform, settings), settings.workDir.path, true,
                              log)) {
    runner.addTask(factory.createFailMessageTask(settings.startRuntimeMessage, false),
                   shared_from_this());
  }
  return true;
}
