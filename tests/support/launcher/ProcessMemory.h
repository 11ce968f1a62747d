// Resident memory of processes, for the launcher's start-up benchmark and its tests.
#ifndef TESTS_SUPPORT_LAUNCHER_PROCESSMEMORY_H_
#define TESTS_SUPPORT_LAUNCHER_PROCESSMEMORY_H_

#include <sys/types.h>

#include <vector>

namespace launchertest {

// The resident set of |pid| in KiB, from /proc; 0 when it cannot be read.
long ResidentKilobytes(pid_t pid);
// The processes whose parent is |pid|.
std::vector<pid_t> ChildProcesses(pid_t pid);
// The resident sets of all children of |pid| added up.
long ChildrenResidentKilobytes(pid_t pid);

}  // namespace launchertest

#endif  // TESTS_SUPPORT_LAUNCHER_PROCESSMEMORY_H_
