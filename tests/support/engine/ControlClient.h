// Speaks to the engine's control channel as a test acting as the user.
#ifndef TESTS_SUPPORT_ENGINE_CONTROLCLIENT_H_
#define TESTS_SUPPORT_ENGINE_CONTROLCLIENT_H_

#include <string>

namespace enginetest {

// Sends one command line and returns the reply line; empty when the channel cannot be reached.
std::string SendControlCommand(const std::string& socket_path, const std::string& command);

}  // namespace enginetest

#endif  // TESTS_SUPPORT_ENGINE_CONTROLCLIENT_H_
