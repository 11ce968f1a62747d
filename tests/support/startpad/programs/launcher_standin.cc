// Stands in for the launcher library in a copy of the bundle: records the startpad's calls of
// the two entry points in the file $STANDIN_LAUNCHER_RECORD, one value a line, and answers
// RunLauncher with $STANDIN_LAUNCHER_RESULT (0 when unset). SHA1 is compiled in beside it.

#include <sys/syscall.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <fstream>
#include <string>

#include "main/osx/LauncherExports.h"

namespace {

void Record(const std::string& lines) {
  if (const char* file = std::getenv("STANDIN_LAUNCHER_RECORD"); file && *file)
    std::ofstream(file, std::ios::binary | std::ios::app) << lines;
}

std::string WorkingDirectory() {
  char cwd[PATH_MAX];
  return ::getcwd(cwd, sizeof(cwd)) ? cwd : "";
}

}  // namespace

extern "C" {

LAUNCHER_EXPORT void SetBootstrapVersionInfo(const std::string& name, const std::string& commit,
                                             const std::string& time) {
  Record("SetBootstrapVersionInfo\n" + name + "\n" + commit + "\n" + time + "\n");
}

LAUNCHER_EXPORT int RunLauncher(const std::string& workDir, const std::string& javaExecutable,
                                const std::string& lockDir, int argc, char** argv) {
  std::string lines = "RunLauncher\n" + workDir + "\n" + javaExecutable + "\n" + lockDir + "\n";
  lines += "main thread " + std::to_string(::syscall(SYS_gettid) == ::getpid()) + "\n";
  lines += "working directory " + WorkingDirectory() + "\n";
  lines += "argc " + std::to_string(argc) + "\n";
  for (int i = 0; i < argc; ++i)
    lines += std::string(argv[i]) + "\n";
  Record(lines);
  const char* result = std::getenv("STANDIN_LAUNCHER_RESULT");
  return result ? std::atoi(result) : 0;
}

}  // extern "C"
