// Starts a program for a test with a few environment variables changed, and waits for it or
// kills it.

#ifndef TESTS_SUPPORT_STARTPAD_CHILDPROCESS_H_
#define TESTS_SUPPORT_STARTPAD_CHILDPROCESS_H_

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <map>
#include <string>
#include <vector>

extern char** environ;

namespace test {

class ChildProcess {
 public:
  // |command| starts with the program's path; |environment| replaces or adds variables.
  ChildProcess(std::vector<std::string> command, const std::map<std::string, std::string>& environment,
               const std::string& workingDirectory) {
    std::vector<std::string> entries;
    for (char** entry = environ; *entry; ++entry) {
      const std::string text = *entry;
      if (!environment.count(text.substr(0, text.find('='))))
        entries.push_back(text);
    }
    for (const auto& [name, value] : environment)
      entries.push_back(name + "=" + value);
    std::vector<char*> argv, envp;
    for (std::string& element : command)
      argv.push_back(element.data());
    argv.push_back(nullptr);
    for (std::string& entry : entries)
      envp.push_back(entry.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (!workingDirectory.empty())
      posix_spawn_file_actions_addchdir_np(&actions, workingDirectory.c_str());
    if (posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0)
      pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
  }
  ~ChildProcess() {
    if (pid_ > 0)
      kill();
  }
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  bool started() const { return pid_ > 0; }
  // The exit code, or -1000 when it did not exit normally.
  int wait() {
    int status = 0;
    if (pid_ <= 0 || ::waitpid(pid_, &status, 0) != pid_)
      return -1000;
    pid_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1000;
  }
  void kill() {
    ::kill(pid_, SIGKILL);
    wait();
  }

 private:
  pid_t pid_ = -1;
};

}  // namespace test

#endif  // TESTS_SUPPORT_STARTPAD_CHILDPROCESS_H_
