// The launcher run as the startpad runs it: a driver that links only the launcher library calls
// RunLauncher on its main thread; the engine starts the real renderhost, the launcher window
// opens on the test ui.zip, and the test acts as the user through the control channel.
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <boost/filesystem.hpp>
#include <gtest/gtest.h>

#include "include/cef_parser.h"
#include "support/engine/ControlClient.h"
#include "support/launcher/ProcessMemory.h"

extern char** environ;

namespace {

namespace fs = boost::filesystem;

const char kPageTitle[] = "Launcher test page";
const char kLauncherUrl[] = "korvan://launcher/launcher.html";

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path.string(), std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Waits for |condition| without ever asserting how long it took.
bool Eventually(const std::function<bool()>& condition,
                std::chrono::seconds limit = std::chrono::seconds(60)) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

class RunLauncherTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder = fs::temp_directory_path() / fs::unique_path("run-launcher-%%%%-%%%%");
    workDir = folder / "work";
    fs::create_directories(workDir);
    socketPath = (folder / "control").string();
    // The previous run's log must not survive the start.
    std::ofstream((workDir / "launcher_log.txt").string()) << "line of the previous run\n";
  }

  void TearDown() override {
    if (pid > 0) {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
    }
    fs::remove_all(folder);
  }

  void Start(const std::vector<std::string>& extra = {}) {
    std::vector<std::string> arguments = {LAUNCHER_DRIVER, "--workDir", workDir.string(),
                                          "--java", "/no/such/java", "--config", "ignored",
                                          "--config", "chosen"};
    arguments.insert(arguments.end(), extra.begin(), extra.end());
    std::vector<std::string> environment;
    for (char** variable = environ; *variable; ++variable) {
      if (std::string(*variable).rfind("TESSARION_", 0) != 0) environment.push_back(*variable);
    }
    environment.push_back("TESSARION_CONTROL_SOCKET=" + socketPath);
    environment.push_back("TESSARION_WINDOW_FRAMES_FILE=" + (folder / "frames").string());
    environment.push_back("TESSARION_CLIPBOARD_FILE=" + (folder / "clipboard").string());
    std::vector<char*> argv;
    for (std::string& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (std::string& variable : environment) envp.push_back(variable.data());
    envp.push_back(nullptr);
    ASSERT_EQ(posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), envp.data()), 0);
  }

  CefRefPtr<CefDictionaryValue> Windows() {
    CefRefPtr<CefValue> reply =
        CefParseJSON(enginetest::SendControlCommand(socketPath, "windows"), JSON_PARSER_RFC);
    if (!reply || reply->GetType() != VTYPE_DICTIONARY) return nullptr;
    return reply->GetDictionary();
  }

  // The one window on the launcher page once the page has loaded; null until then.
  CefRefPtr<CefDictionaryValue> LoadedLauncherWindow() {
    CefRefPtr<CefDictionaryValue> reply = Windows();
    if (!reply) return nullptr;
    CefRefPtr<CefListValue> windows = reply->GetList("windows");
    if (!windows || windows->GetSize() != 1) return nullptr;
    CefRefPtr<CefDictionaryValue> window = windows->GetDictionary(0);
    if (window->GetString("title").ToString() != kPageTitle) return nullptr;
    return window;
  }

  void ExpectLauncherWindowLoaded() {
    CefRefPtr<CefDictionaryValue> window;
    ASSERT_TRUE(Eventually([&] { return (window = LoadedLauncherWindow()) != nullptr; }))
        << "no loaded launcher window; log:\n"
        << Log();
    EXPECT_EQ(window->GetString("url").ToString(), kLauncherUrl);
    CefRefPtr<CefDictionaryValue> frame = window->GetDictionary("frame");
    EXPECT_EQ(frame->GetInt("width"), 600);
    EXPECT_EQ(frame->GetInt("height"), 600);
    EXPECT_TRUE(window->GetBool("shown"));
    EXPECT_EQ(window->GetString("autosave").ToString(), "TessarionLauncher_launcher");
  }

  // The exit status once the driver has ended, -1 when it did not end in time.
  int WaitForExit() {
    int status = 0;
    const bool ended = Eventually([&] { return waitpid(pid, &status, WNOHANG) == pid; });
    if (!ended) return -1;
    pid = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }

  std::string Log() const { return ReadFile(workDir / "launcher_log.txt"); }

  fs::path folder;
  fs::path workDir;
  std::string socketPath;
  pid_t pid = -1;
};

TEST_F(RunLauncherTest, OpensTheLauncherPageAndEndsOnQuit) {
  Start();
  ExpectLauncherWindowLoaded();

  const std::string log = Log();
  EXPECT_EQ(log.find("line of the previous run"), std::string::npos);
  EXPECT_NE(log.find("Work dir is " + workDir.string()), std::string::npos) << log;
  EXPECT_NE(log.find("Creating launcher window."), std::string::npos) << log;
  EXPECT_NE(log.find("launcher test page loaded"), std::string::npos) << log;

  // The browser process carries no script engine: that is the renderers' part.
  EXPECT_EQ(ReadFile("/proc/" + std::to_string(pid) + "/maps").find("libjavascriptcore"),
            std::string::npos);

  // Every child of the launcher is marked as the launcher's.
  const std::vector<pid_t> children = launchertest::ChildProcesses(pid);
  ASSERT_FALSE(children.empty());
  for (pid_t child : children) {
    std::string commandLine = ReadFile("/proc/" + std::to_string(child) + "/cmdline");
    std::replace(commandLine.begin(), commandLine.end(), '\0', ' ');
    const size_t mark = commandLine.find(" --launcherui ");
    ASSERT_NE(mark, std::string::npos) << commandLine;
    EXPECT_EQ(commandLine.find(" --launcherui ", mark + 1), std::string::npos) << commandLine;
    EXPECT_NE(commandLine.find("--type=renderer"), std::string::npos) << commandLine;
  }

  // A dock click with the launcher window open raises it and opens no second one.
  ASSERT_NE(enginetest::SendControlCommand(socketPath, "reopen"), "");
  ASSERT_TRUE(Eventually([&] { return Log().find("Launcher is already open!") != std::string::npos; }));
  EXPECT_NE(Log().find("Reopen event triggered!"), std::string::npos);
  EXPECT_NE(Log().find("Asking to focus browser window."), std::string::npos);
  EXPECT_NE(LoadedLauncherWindow(), nullptr);

  // The launcher may be gone before the channel's answer is written: the end is the answer.
  enginetest::SendControlCommand(socketPath, "quit");
  EXPECT_EQ(WaitForExit(), 0) << Log();
  EXPECT_NE(Log().find("Shutting down!"), std::string::npos);
}

TEST_F(RunLauncherTest, TerminationSignalQuitsTheSameWay) {
  Start();
  ExpectLauncherWindowLoaded();

  ASSERT_EQ(kill(pid, SIGTERM), 0);
  EXPECT_EQ(WaitForExit(), 0) << Log();
  const std::string log = Log();
  EXPECT_NE(log.find("Shutting down!"), std::string::npos) << log;
}

}  // namespace
