// CefExecuteProcess in a process that is no child, and in a child kind the engine never starts.
#include <gtest/gtest.h>

#include <filesystem>

#include "include/cef_app.h"
#include "src/browser/child_launcher.h"

namespace {

// Takes its own copy of the strings because argv needs writable characters; the closing null is
// not counted in the size passed on.
int Execute(std::vector<std::string> arguments) {
  std::vector<char*> argv;
  for (auto& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  CefMainArgs args(static_cast<int>(arguments.size()), argv.data());
  return CefExecuteProcess(args, nullptr, nullptr);
}

}  // namespace

// -1 tells a browser process to carry on, while 0 is the exit code of a child. A misspelt switch
// counts as no child type at all.
TEST(ExecuteProcessTest, BrowserProcessGetsMinusOneAndOtherKindsEndAtOnce) {
  EXPECT_EQ(-1, Execute({"program"}));
  EXPECT_EQ(-1, Execute({"program", "--typo=renderer", "plain"}));
  EXPECT_EQ(0, Execute({"program", "--type=gpu-process"}));
}

TEST(ExecuteProcessTest, RenderhostIsLookedForInTheBundleOfTheRunningExecutable) {
  // <bundle>/Contents/MacOS/<executable> -> <bundle>/Contents/Frameworks/renderhost.app/...
  std::string exe = std::filesystem::read_symlink("/proc/self/exe").string();
  // The first step up drops the file name, the second MacOS, which leaves the Contents folder.
  std::string contents = std::filesystem::path(exe).parent_path().parent_path().string();
  EXPECT_EQ(contents + "/Frameworks/renderhost.app/Contents/MacOS/renderhost",
            cefengine::DefaultSubprocessPath());
}
