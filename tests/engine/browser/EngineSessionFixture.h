// Shared set-up of the engine tests that run whole sessions with child processes.
#ifndef TESTS_ENGINE_BROWSER_ENGINESESSIONFIXTURE_H_
#define TESTS_ENGINE_BROWSER_ENGINESESSIONFIXTURE_H_

#include <gtest/gtest.h>

#include <string>

#include "include/cef_app.h"
#include "support/engine/TestBrowserApp.h"
#include "support/engine/TestClient.h"

class EngineSessionTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Runs the session; fails the test on a time-out.
  void Run(int timeout_ms = 30000);

  std::string ReadLog() const;

  std::string folder_;
  std::string log_file_;
  CefSettings settings_;
  CefRefPtr<enginetest::TestBrowserApp> app_;
  CefRefPtr<enginetest::TestClient> client_;
};

#endif  // TESTS_ENGINE_BROWSER_ENGINESESSIONFIXTURE_H_
