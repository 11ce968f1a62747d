#ifndef TESTS_SUPPORT_GAME_TESTGAME_H_
#define TESTS_SUPPORT_GAME_TESTGAME_H_

#include <string>
#include <vector>

#include <boost/filesystem/path.hpp>

// Where the test game lives. Its commands are listed at the top of
// tests/support/game/programs/TestGame.java; the shell stand-in takes the same commands and
// writes the same output, without starting a JVM.
namespace testgame {

boost::filesystem::path JavaExecutable();
boost::filesystem::path ClassesDir();
boost::filesystem::path ShellStandIn();

// The Java arguments that run the test game with |commands|.
std::vector<std::string> JavaArguments(const std::vector<std::string>& commands);

}  // namespace testgame

#endif  // TESTS_SUPPORT_GAME_TESTGAME_H_
