// Shared by the request handler tests: engine threads with a UI thread to run handlers on, a
// work directory, the engine log as lines, and windows that record what reaches them.
#ifndef TESTS_SHARED_UI_REQUESTS_REQUESTSFIXTURE_H_
#define TESTS_SHARED_UI_REQUESTS_REQUESTSFIXTURE_H_

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <boost/filesystem.hpp>
#include <gtest/gtest.h>

#include "include/cef_parser.h"
#include "include/cef_values.h"
#include "include/test/cef_test_support.h"
#include "support/files/TestFiles.h"
#include "support/ui/PageBrowser.h"

namespace uitest {

namespace fs = boost::filesystem;

using testfiles::ReadFile;
using testfiles::WriteFile;

// Bad JSON is recorded as a test failure, but the function still returns, with null.
inline CefRefPtr<CefValue> Json(const std::string& json) {
  CefRefPtr<CefValue> value = CefParseJSON(json, JSON_PARSER_RFC);
  EXPECT_TRUE(value) << json;
  return value;
}

// The argument list of a request, from a JSON array.
inline CefRefPtr<CefListValue> Arguments(const std::string& json) {
  CefRefPtr<CefValue> value = Json(json);
  EXPECT_TRUE(value && value->GetType() == VTYPE_LIST) << json;
  // Text that can't be parsed gives an empty list, so the caller can go on without a null check;
  // the failure is already recorded.
  return value ? value->GetList() : CefListValue::Create();
}

inline std::string ToJson(CefRefPtr<CefValue> value) {
  return CefWriteJSON(value, JSON_WRITER_DEFAULT).ToString();
}

// The JSON writer takes a CefValue, so a list has to be wrapped in one first.
inline std::string ToJson(CefRefPtr<CefListValue> list) {
  CefRefPtr<CefValue> value = CefValue::Create();
  value->SetList(list);
  return ToJson(value);
}

inline std::string ToJson(CefRefPtr<CefDictionaryValue> dictionary) {
  CefRefPtr<CefValue> value = CefValue::Create();
  value->SetDictionary(dictionary);
  return ToJson(value);
}

// Base of the handler tests: handlers run on real engine threads, while the test body waits for
// them from its own thread.
class RequestsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    threads_ = std::make_unique<cefengine::ScopedTestEngineThreads>();
    root_ = fs::temp_directory_path() / fs::unique_path("requests-%%%%-%%%%");
    workDir_ = root_ / "work";
    fs::create_directories(workDir_);
    // Resolved after the folders exist, since canonical fails on a missing path. The temporary
    // folder can be a symbolic link, and paths reported by the code under test are easier to
    // compare once links are gone.
    root_ = fs::canonical(root_);
    workDir_ = fs::canonical(workDir_);
    cefengine::SetLogCaptureForTesting([this](cef_log_severity_t, const std::string& line) {
      // Lines can come from any engine thread while the test reads them, so both sides take the
      // lock.
      std::lock_guard<std::mutex> lock(logMutex_);
      logLines_.push_back(line);
    });
  }

  // Open dialogs are dropped first, then file work is drained, then the UI thread, since file
  // tasks may post their results back to it. The log capture uses this fixture and must be removed
  // before it is destroyed.
  void TearDown() override {
    threads_->RunAndWait(TID_UI, [] { PageBrowser::DropOpenDialogs(); });
    threads_->Flush(TID_FILE);
    threads_->Flush(TID_UI);
    cefengine::SetLogCaptureForTesting(nullptr);
    threads_.reset();
    boost::system::error_code ignored;
    // A test may have taken away rights on the work directory, which would keep its contents from
    // being deleted. Errors are ignored, as cleanup shouldn't fail a test.
    fs::permissions(workDir_, fs::owner_all, ignored);
    fs::remove_all(root_, ignored);
  }

  // Blocks until fn has run, so callers can capture locals by reference. A failed assertion leaves
  // just this function; the calling test goes on.
  void OnUi(std::function<void()> fn) { ASSERT_TRUE(threads_->RunAndWait(TID_UI, fn)); }

  // Log lines (whole formatted lines) that contain |text|.
  std::vector<std::string> LogLinesWith(const std::string& text) const {
    std::lock_guard<std::mutex> lock(logMutex_);
    std::vector<std::string> found;
    for (const std::string& line : logLines_) {
      if (line.find(text) != std::string::npos) found.push_back(line);
    }
    return found;
  }

  std::unique_ptr<cefengine::ScopedTestEngineThreads> threads_;
  fs::path root_;
  fs::path workDir_;
  // Mutable so that the const LogLinesWith can lock it.
  mutable std::mutex logMutex_;
  std::vector<std::string> logLines_;
};

}  // namespace uitest

#endif  // TESTS_SHARED_UI_REQUESTS_REQUESTSFIXTURE_H_
