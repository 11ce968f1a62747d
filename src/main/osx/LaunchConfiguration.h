#ifndef MAIN_OSX_LAUNCHCONFIGURATION_H_
#define MAIN_OSX_LAUNCHCONFIGURATION_H_

#include <string>

#include <boost/optional.hpp>

// The launch configuration the process arguments name: the argument after the last "--config"
// that has one. "--config=name" is not the switch; every other argument is ignored.
boost::optional<std::string> FindLaunchConfig(int argc, const char* const* argv);

#endif  // MAIN_OSX_LAUNCHCONFIGURATION_H_
