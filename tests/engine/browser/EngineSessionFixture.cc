/*
 * Gives each test a fresh temporary folder for the log, frames and clipboard files of its session,
 * and runs that session with a time limit. SetUp fills settings_ before a test adds its own and
 * calls Run.
 */
#include "EngineSessionFixture.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

void EngineSessionTest::SetUp() {
  char pattern[] = "/tmp/engine-browser-XXXXXX";
  folder_ = mkdtemp(pattern);
  log_file_ = folder_ + "/engine_log.txt";
  settings_.window_frames_file = folder_ + "/frames";
  settings_.clipboard_file = folder_ + "/clipboard";
  settings_.browser_subprocess_path = ENGINE_TEST_CHILD;
  settings_.log_file = log_file_;
  settings_.log_severity = LOGSEVERITY_INFO;
  settings_.command_line_args_disabled = true;
  app_ = new enginetest::TestBrowserApp();
  client_ = new enginetest::TestClient();
}

void EngineSessionTest::TearDown() {
  std::filesystem::remove_all(folder_);
}

// A failed ASSERT leaves Run but not the test that called it.
void EngineSessionTest::Run(int timeout_ms) {
  ASSERT_TRUE(enginetest::RunEngineSession(app_.get(), settings_, timeout_ms))
      << "the session timed out";
}

std::string EngineSessionTest::ReadLog() const {
  std::ifstream in(log_file_);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}
