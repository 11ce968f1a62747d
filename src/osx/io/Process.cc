#include "osx/io/Process.h"

#include <boost/filesystem/operations.hpp>

#include "osx/io/OSXProcess.h"

std::shared_ptr<Process> Process::Create(boost::filesystem::path workingDirectory,
                                         boost::filesystem::path executable,
                                         std::vector<std::string> arguments) {
  // The working directory is resolved first, so its error wins when both are missing.
  boost::filesystem::path directory = boost::filesystem::canonical(workingDirectory);
  boost::filesystem::path program = boost::filesystem::canonical(executable);
  return std::make_shared<OSXProcess>(std::move(directory), std::move(program),
                                      std::move(arguments));
}
