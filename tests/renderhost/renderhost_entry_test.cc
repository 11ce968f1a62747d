// The renderhost's entry: which application object each kind of child process gets, and an
// exit code that is exactly the engine's.
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "include/cef_app.h"
#include "include/cef_command_line.h"
#include "renderhost/ChildApplication.h"
#include "renderhost/LauncherAppOther.h"
#include "shared/ui/LauncherApp.h"
#include "shared/ui/LauncherAppRenderer.h"

// POSIX leaves this variable for the program to declare; it is handed to posix_spawn so that the
// child gets this process's environment.
extern char** environ;

namespace {

// Writes each registration down as text: the name, then the flags that are set in a fixed order,
// then a semicolon. Comparing the whole string therefore also catches an extra scheme or an extra
// flag.
class RecordingRegistrar : public CefSchemeRegistrar {
 public:
  bool AddCustomScheme(const CefString& scheme_name, bool is_standard, bool is_local,
                       bool is_display_isolated) override {
    added += scheme_name.ToString() + (is_standard ? " standard" : "") + (is_local ? " local" : "") +
             (is_display_isolated ? " isolated" : "") + ";";
    return true;
  }
  std::string added;
  IMPLEMENT_REFCOUNTING(RecordingRegistrar);
};

enum class Application { kNone, kRenderer, kOther };

// Takes the path from command line to process type to application object. The result is told apart
// by its dynamic type, and a null application is a valid answer, kNone.
Application ApplicationFor(const std::vector<std::string>& switches) {
  CefRefPtr<CefCommandLine> commandLine = CefCommandLine::CreateCommandLine();
  // The first element stands for the program name, so the switches start at index 1. The pointers
  // borrow from `switches`, which must stay unchanged until InitFromArgv has read them.
  std::vector<const char*> argv = {"renderhost"};
  for (const auto& item : switches) argv.push_back(item.c_str());
  commandLine->InitFromArgv(static_cast<int>(argv.size()), argv.data());
  CefRefPtr<CefApp> application = CreateChildApplication(LauncherApp::GetProcessType(commandLine));
  if (!application) return Application::kNone;
  if (dynamic_cast<LauncherAppRenderer*>(application.get())) {
    EXPECT_TRUE(application->GetRenderProcessHandler());
    return Application::kRenderer;
  }
  // An application of some third type fails here but is still returned as kOther, so the failure
  // shows at this check and not in the caller's comparison.
  EXPECT_TRUE(dynamic_cast<LauncherAppOther*>(application.get()));
  EXPECT_FALSE(application->GetRenderProcessHandler());
  EXPECT_FALSE(application->GetBrowserProcessHandler());
  return Application::kOther;
}

TEST(RenderhostEntryTest, ProcessTypeChoosesTheApplicationObject) {
  const struct {
    std::vector<std::string> switches;
    Application expected;
  } cases[] = {
      {{"--type=renderer"}, Application::kRenderer},
      {{"--type=renderer", "--launcherui"}, Application::kRenderer},
      {{"--type=zygote"}, Application::kNone},
      {{}, Application::kNone},
      {{"--launcherui"}, Application::kNone},
      {{"--type=gpu-process"}, Application::kOther},
      {{"--type=utility"}, Application::kOther},
      {{"--type="}, Application::kOther},
      {{"--type=Renderer"}, Application::kOther},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.switches));
    EXPECT_EQ(ApplicationFor(c.switches), c.expected);
  }
}

// The exact string proves that the scheme is neither local nor display isolated and that nothing
// else is registered.
TEST(RenderhostEntryTest, ChildProcessesOtherThanRenderersRegisterTheSchemeOnly) {
  CefRefPtr<CefApp> other = CreateChildApplication(LauncherApp::PROCESS_OTHER);
  CefRefPtr<RecordingRegistrar> registrar = new RecordingRegistrar();
  other->OnRegisterCustomSchemes(registrar.get());
  EXPECT_EQ(registrar->added, "korvan standard;");
}

// Exit status of |program| run with |words| as its argument vector, with no descriptor beyond
// the standard ones. A spawned process, not a forked copy of this threaded test program: no
// sanitizer has to follow a fork.
int ExitStatusOf(const char* program, std::vector<std::string> words) {
  // posix_spawn wants writable char pointers, which is why `words` is taken by value. The array
  // must end with a null pointer.
  std::vector<char*> argv;
  for (auto& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  // Failures of the helper give -2000, which can't be mistaken for an exit code (0 to 255) or for
  // a signal, where signal 11 gives -1011.
  if (posix_spawn_file_actions_init(&actions) != 0) return -2000;
  pid_t pid = -1;
  // The spawn is tried only if the close action was added, and the actions are destroyed on both
  // outcomes before the result is looked at.
  const bool spawned = posix_spawn_file_actions_addclosefrom_np(&actions, 3) == 0 &&
                       posix_spawn(&pid, program, &actions, nullptr, argv.data(), environ) == 0;
  posix_spawn_file_actions_destroy(&actions);
  if (!spawned) return -2000;
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return -2000;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1000 - WTERMSIG(status);
}

TEST(RenderhostEntryTest, ExitCodeIsTheEnginesResult) {
  const std::vector<std::vector<std::string>> cases = {
      {}, {"--type=gpu-process"}, {"--type="}, {"--type=zygote"}, {"--type=renderer"}};
  for (const auto& switches : cases) {
    SCOPED_TRACE(::testing::PrintToString(switches));
    std::vector<std::string> words = {"renderhost"};
    words.insert(words.end(), switches.begin(), switches.end());
    const int renderhost = ExitStatusOf(RENDERHOST_PATH, words);
    // Without this check two runs that both failed to spawn, or both died of the same signal,
    // would compare equal and pass.
    EXPECT_GE(renderhost, 0);
    EXPECT_EQ(renderhost, ExitStatusOf(BARE_ENGINE_CHILD, words));
  }
  // Without a "type" the engine's entry declines with -1, which leaves the process as 255.
  EXPECT_EQ(ExitStatusOf(RENDERHOST_PATH, {"renderhost"}), 255);
}

}  // namespace
