/*
 * Reads memory figures and parent links from the text files under /proc, afresh on each call and
 * with no state kept. The sum over children lists the matching processes first and reads their
 * memory afterwards, so a child that exits in between adds 0.
 */
#include "support/launcher/ProcessMemory.h"

#include <dirent.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

namespace launchertest {

long ResidentKilobytes(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line)) {
    // The offset 6 skips "VmRSS:"; atol passes over the blanks and stops at the unit, so "VmRSS:
    // 5120 kB" gives 5120.
    if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6);
  }
  return 0;
}

std::vector<pid_t> ChildProcesses(pid_t pid) {
  std::vector<pid_t> children;
  DIR* proc = opendir("/proc");
  if (!proc) return children;
  while (dirent* entry = readdir(proc)) {
    const pid_t candidate = std::atoi(entry->d_name);
    if (candidate <= 0) continue;
    std::ifstream stat("/proc/" + std::to_string(candidate) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    // The command name in parentheses may itself hold spaces and parentheses.
    const size_t close = text.rfind(')');
    if (close == std::string::npos) continue;
    std::istringstream fields(text.substr(close + 1));
    std::string state;
    pid_t parent = 0;
    // After the name come the state and the parent: "42 (a) b) S 7" yields S and 7.
    fields >> state >> parent;
    if (parent == pid) children.push_back(candidate);
  }
  closedir(proc);
  return children;
}

long ChildrenResidentKilobytes(pid_t pid) {
  long total = 0;
  for (pid_t child : ChildProcesses(pid)) total += ResidentKilobytes(child);
  return total;
}

}  // namespace launchertest
