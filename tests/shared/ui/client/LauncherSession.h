// Runs the launcher's browser process inside a test: the real application object, client
// handler and renderhost, with a scenario acting as the user on a thread of its own.
#ifndef TESTS_SHARED_UI_CLIENT_LAUNCHERSESSION_H_
#define TESTS_SHARED_UI_CLIENT_LAUNCHERSESSION_H_

#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include <boost/filesystem/path.hpp>
#include <boost/optional.hpp>
#include <gtest/gtest.h>

#include "include/cef_app.h"
#include "include/cef_platform_hooks.h"
#include "shared/ui/ClientHandler.h"
#include "shared/ui/JavaInstallation.h"

class LauncherSessionTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Runs the session until the launcher quits; |scenario| runs on its own thread once the
  // engine's context is ready. A scenario that fails ends the session.
  void Run(const std::function<void()>& scenario,
           boost::optional<std::string> launchConfig = boost::none);

  // What RunLauncher hands the application object besides the work directory.
  boost::optional<boost::filesystem::path> lockDir;
  boost::optional<JavaInstallation> javaInstallation;

  // From the scenario's thread: runs |work| on the UI thread and waits for it.
  void OnUi(const std::function<void()>& work);
  // The client handler of the running session (UI thread only, but the pointer stays valid).
  ClientHandler* Handler();

  // Waits until the engine log holds |text| at least |count| times.
  bool WaitForLog(const std::string& text, size_t count = 1);
  size_t CountLog(const std::string& text);
  std::string LogText();

  // Waits until |condition| holds, without asserting how long that took.
  static bool Eventually(const std::function<bool()>& condition);
  // Waits until the open windows satisfy |condition|.
  bool WaitForWindows(
      const std::function<bool(const std::vector<cefengine::HeadlessWindowState>&)>& condition);
  // The windows whose page has set |title|.
  static std::vector<cefengine::HeadlessWindowState> WithTitle(
      const std::vector<cefengine::HeadlessWindowState>& windows, const std::string& title);

  boost::filesystem::path folder;
  boost::filesystem::path workDir;
  CefSettings settings;

 private:
  void Capture(const std::string& line);

  std::mutex logLock;
  std::condition_variable logChanged;
  std::vector<std::string> logLines;
  ClientHandler* handler = nullptr;
};

#endif  // TESTS_SHARED_UI_CLIENT_LAUNCHERSESSION_H_
