/*
 * Turns paths fixed by build macros into the command line of the test game.
 */
#include "support/game/TestGame.h"

namespace testgame {

boost::filesystem::path JavaExecutable() {
  return TESTGAME_JAVA;
}

boost::filesystem::path ClassesDir() {
  return TESTGAME_CLASSES_DIR;
}

boost::filesystem::path ShellStandIn() {
  return TESTGAME_SCRIPT;
}

std::vector<std::string> JavaArguments(const std::vector<std::string>& commands) {
  std::vector<std::string> arguments = {"-cp", ClassesDir().string(), "TestGame"};
  // Java passes what follows the class name to the program, so commands go last.
  arguments.insert(arguments.end(), commands.begin(), commands.end());
  return arguments;
}

}  // namespace testgame
