// CefExecuteProcess in a process that is no child, and in a child kind the engine never starts.
#include <gtest/gtest.h>

#include "include/cef_app.h"

namespace {

int Execute(std::vector<std::string> arguments) {
  std::vector<char*> argv;
  for (auto& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  CefMainArgs args(static_cast<int>(arguments.size()), argv.data());
  return CefExecuteProcess(args, nullptr, nullptr);
}

}  // namespace

TEST(ExecuteProcessTest, BrowserProcessGetsMinusOneAndOtherKindsEndAtOnce) {
  EXPECT_EQ(-1, Execute({"program"}));
  EXPECT_EQ(-1, Execute({"program", "--typo=renderer", "plain"}));
  EXPECT_EQ(0, Execute({"program", "--type=gpu-process"}));
}
