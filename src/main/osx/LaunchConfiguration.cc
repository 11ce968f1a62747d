#include "main/osx/LaunchConfiguration.h"

#include <cstring>

namespace {

const char kConfigSwitch[] = "--config";

}  // namespace

boost::optional<std::string> FindLaunchConfig(int argc, const char* const* argv) {
  boost::optional<std::string> name;
  // The value is compared in its own turn, so "--config --config x" names x.
  for (int i = 0; i + 1 < argc; ++i) {
    if (argv[i] && argv[i + 1] && std::strcmp(argv[i], kConfigSwitch) == 0) name = argv[i + 1];
  }
  return name;
}
