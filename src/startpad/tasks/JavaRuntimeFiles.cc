/*
 * Collects the files directly in "bin", then sets the executable flag on each and on one helper
 * outside that folder.
 */
#include "startpad/tasks/JavaRuntimeFiles.h"

#include <ostream>
#include <vector>

#include "startpad/files/File.h"
#include "startpad/files/FindFilesPatterns.h"
#include "startpad/files/LogFile.h"

void JavaRuntimeFiles::makeExecutable(const File& javaHome, LogFile& log) {
  File bin(javaHome, "bin");
  std::vector<File> programs;
  bin.findFiles(FILES_ONLY, FindFilesPatterns::mAllFiles, false, programs, bin.path);
  log << "Java bin dir: " << bin.path << std::endl;
  for (File& program : programs)
    program.setExecutableFlag();
  File spawnHelper(javaHome, "lib/jspawnhelper");
  // Java on Unix-like systems starts child processes through this helper; a runtime without it is
  // left alone.
  if (spawnHelper.exist())
    spawnHelper.setExecutableFlag();
}
