/*
 * Checks that RunLauncher returns non-zero and logs a single error when the engine is already
 * running in the process. The test starts the engine itself, calls RunLauncher on top of it, shuts
 * down, and then examines the captured log lines.
 */
#include <mutex>
#include <string>
#include <vector>

#include <boost/filesystem.hpp>
#include <gtest/gtest.h>

#include "include/cef_app.h"
#include "include/test/cef_test_support.h"
#include "main/osx/LauncherExports.h"

namespace {

namespace fs = boost::filesystem;

TEST(RunLauncherFailureTest, AnEngineThatCannotStartIsReportedAndNothingRuns) {
  const fs::path workDir = fs::temp_directory_path() / fs::unique_path("run-launcher-%%%%-%%%%");
  fs::create_directories(workDir);
  std::mutex lock;
  std::vector<std::string> errors;
  // The capture refers to the local lock and list, so it has to be removed before they go out of
  // scope; the mutex covers lines logged from engine threads.
  cefengine::SetLogCaptureForTesting([&](cef_log_severity_t severity, const std::string& line) {
    std::lock_guard<std::mutex> guard(lock);
    if (severity >= LOGSEVERITY_ERROR) errors.push_back(line);
  });

  // The engine runs once per process: a second start fails.
  static char program[] = "launcher";
  static char* argv[] = {program, nullptr};
  CefSettings settings;
  settings.log_file = (workDir / "first_log.txt").string();
  ASSERT_TRUE(CefInitialize(CefMainArgs(1, argv), settings, nullptr, nullptr));
  const int result = RunLauncher(workDir.string(), "", "", 1, argv);
  CefShutdown();
  cefengine::SetLogCaptureForTesting(nullptr);

  // The results are judged after shutdown and removal of the capture, so a failed check leaves
  // neither behind.
  EXPECT_NE(result, 0);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_NE(errors[0].find("main/osx/mainOSX"), std::string::npos) << errors[0];
  EXPECT_NE(errors[0].find("could not be initialised"), std::string::npos) << errors[0];
  fs::remove_all(workDir);
}

}  // namespace
