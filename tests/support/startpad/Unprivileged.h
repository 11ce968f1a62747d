// Runs a check as an unprivileged user in a forked child: "nobody" when the test runs as root
// (as CI does, where every file is readable and writable), the test's own user otherwise.

#ifndef TESTS_SUPPORT_STARTPAD_UNPRIVILEGED_H_
#define TESTS_SUPPORT_STARTPAD_UNPRIVILEGED_H_

#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>

namespace test {

constexpr uid_t kNobody = 65534;

enum class UnprivilegedResult { kTrue, kFalse, kCannotDropPrivileges };

inline UnprivilegedResult RunAsNobody(const std::function<bool()>& check) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    if (::geteuid() == 0 &&
        (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0))
      ::_exit(2);
    ::_exit(check() ? 0 : 1);
  }
  int status = 0;
  if (pid < 0 || ::waitpid(pid, &status, 0) != pid || !WIFEXITED(status))
    return UnprivilegedResult::kCannotDropPrivileges;
  switch (WEXITSTATUS(status)) {
    case 0:
      return UnprivilegedResult::kTrue;
    case 1:
      return UnprivilegedResult::kFalse;
    default:
      return UnprivilegedResult::kCannotDropPrivileges;
  }
}

}  // namespace test

#endif  // TESTS_SUPPORT_STARTPAD_UNPRIVILEGED_H_
