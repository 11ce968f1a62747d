/*
 * Table-driven checks of FindLaunchConfig, which scans an argument array for the exact switch
 * --config and gives back the string after it, or none. Each row goes in as a count and a pointer,
 * and the count bounds the scan.
 */
#include "main/osx/LaunchConfiguration.h"

#include <string>
#include <vector>

#include <boost/optional/optional_io.hpp>
#include <gtest/gtest.h>

namespace {

struct ScanCase {
  std::vector<const char*> argv;
  boost::optional<std::string> expected;
};

TEST(LaunchConfigurationTest, TakesTheArgumentAfterTheLastConfigSwitch) {
  // The last switch that has an argument after it wins: in "--config a --config" the trailing
  // switch has none, so "a" stands. An empty argument is still a value, distinct from none.
  const std::vector<ScanCase> cases = {
      {{"program", "--config", "a", "--config", "b"}, std::string("b")},
      {{"program", "--config"}, boost::none},
      {{"program", "--config", "--config", "x"}, std::string("x")},
      {{"program", "--config=x"}, boost::none},
      {{"program", "x", "--config", "y", "z"}, std::string("y")},
      {{"program", "--config", "a", "--config"}, std::string("a")},
      {{"program", "--CONFIG", "a"}, boost::none},
      {{"program", "--config", ""}, std::string("")},
      {{"--config", "first"}, std::string("first")},
      {{"program"}, boost::none},
  };
  for (const ScanCase& c : cases) {
    std::string line;
    for (const char* arg : c.argv) line += std::string("[") + arg + "]";
    EXPECT_EQ(FindLaunchConfig(static_cast<int>(c.argv.size()), c.argv.data()), c.expected)
        << line;
  }
}

TEST(LaunchConfigurationTest, NoArgumentsNameNothing) {
  // With a count of 1 the switch is visible but "x" lies past the end, so nothing may be read from
  // it.
  const char* argv[] = {"--config", "x"};
  EXPECT_EQ(FindLaunchConfig(0, argv), boost::none);
  EXPECT_EQ(FindLaunchConfig(1, argv), boost::none);
  EXPECT_EQ(FindLaunchConfig(0, nullptr), boost::none);
}

}  // namespace
