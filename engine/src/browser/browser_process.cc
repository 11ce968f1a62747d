/*
 * Keeps the browser process's one record of the engine (the application, the launch settings for
 * renderers, the open browsers and the state of the message loop) and implements the global CEF
 * calls that start, run, quit and shut it down. CefInitialize fills the record and then starts the
 * threads; later calls read it under a single lock. CefShutdown takes things down in order:
 * browsers and renderers, then the threads, then the record. The application's handlers are called
 * with the lock free, because they may call back into these functions.
 */
#include "src/browser/browser_process.h"

#include <atomic>
#include <cstdlib>
#include <map>
#include <mutex>

#include "include/base/cef_logging.h"
#include "include/cef_origin_whitelist.h"
#include "include/cef_scheme.h"
#include "include/wrapper/cef_closure_task.h"
#include "src/base/command_line_global.h"
#include "src/base/log_settings.h"
#include "src/browser/child_launcher.h"
#include "src/browser/file_dialog_provider.h"
#include "src/browser/headless_window.h"
#include "src/control/clipboard_file.h"
#include "src/control/control_channel.h"
#include "src/ipc/wire_frames.h"
#include "src/net/net_settings.h"
#include "src/resources/origin_whitelist.h"
#include "src/resources/scheme_registrar_impl.h"
#include "src/threads/engine_threads.h"

namespace cefengine {

namespace {

// Time a renderer gets to end by itself at shutdown before it is killed.
constexpr int kRendererExitTimeoutMs = 5000;

// kQuitBeforeRun remembers a quit that arrives before the loop runs, so that the next run returns
// at once instead of waiting for a quit that has already been asked for.
enum class LoopState { kNotRun, kQuitBeforeRun, kRunning, kEnded };

// |lock| guards every other field. It is not recursive, so App(), Browsers() and the other
// functions that take it must not be called while it is held.
struct ProcessState {
  std::mutex lock;
  bool initialized = false;
  CefRefPtr<CefApp> app;
  std::string subprocess_path;
  std::string log_file;
  cef_log_severity_t log_severity = LOGSEVERITY_DEFAULT;
  std::map<int, CefRefPtr<BrowserHostImpl>> browsers;
  LoopState loop = LoopState::kNotRun;
};

// The record is never deleted, so code that still runs while the process exits can use it.
ProcessState& State() {
  static auto* state = new ProcessState();
  return *state;
}

// Shutdown does not reset the counter, so a browser opened after a second CefInitialize does not
// reuse an earlier number.
std::atomic<int> g_next_browser_id{1};

// LOGSEVERITY_DEFAULT has no case of its own and reaches the renderer as "info".
const char* SeverityName(cef_log_severity_t severity) {
  switch (severity) {
    case LOGSEVERITY_VERBOSE:
      return "verbose";
    case LOGSEVERITY_WARNING:
      return "warning";
    case LOGSEVERITY_ERROR:
      return "error";
    case LOGSEVERITY_FATAL:
      return "fatal";
    case LOGSEVERITY_DISABLE:
      return "disable";
    default:
      return "info";
  }
}

// Null when there is no application or it supplies no handler; callers test for it.
CefRefPtr<CefBrowserProcessHandler> ProcessHandler() {
  CefRefPtr<CefApp> app = BrowserProcess::App();
  return app ? app->GetBrowserProcessHandler() : nullptr;
}

// Sends the whole list rather than the change. It loops over a copy of the browser list, so the
// state lock is free during Send, and a browser without a renderer is passed over.
void BroadcastWhitelist() {
  CefRefPtr<CefListValue> entries =
      OriginWhitelist::ToListValue(BrowserOriginWhitelist().Entries());
  for (const auto& browser : BrowserProcess::Browsers()) {
    CefRefPtr<CefListValue> frame = CefListValue::Create();
    frame->SetInt(0, kFrameWhitelist);
    frame->SetList(1, entries);
    if (auto renderer = browser->renderer()) renderer->Send(frame);
  }
}

// Looks the handler up when the task runs, not when it is posted.
void ContextInitialized() {
  if (CefRefPtr<CefBrowserProcessHandler> handler = ProcessHandler())
    handler->OnContextInitialized();
}

}  // namespace

bool BrowserProcess::IsInitialized() {
  std::lock_guard<std::mutex> guard(State().lock);
  return State().initialized;
}

CefRefPtr<CefApp> BrowserProcess::App() {
  std::lock_guard<std::mutex> guard(State().lock);
  return State().app;
}

std::vector<std::string> BrowserProcess::RendererArgv(int /*browser_id*/,
                                                      CefRefPtr<CefListValue> extra_info) {
  std::string program;
  std::string log_file;
  cef_log_severity_t severity;
  {
    // The settings are copied and the lock is left before ProcessHandler() below, which takes the
    // same lock through App() and would otherwise deadlock.
    std::lock_guard<std::mutex> guard(State().lock);
    program = State().subprocess_path;
    log_file = State().log_file;
    severity = State().log_severity;
  }
  CefRefPtr<CefCommandLine> command_line = CefCommandLine::CreateCommandLine();
  command_line->SetProgram(program);
  command_line->AppendSwitchWithValue("type", "renderer");
  if (!log_file.empty()) command_line->AppendSwitchWithValue("log-file", log_file);
  command_line->AppendSwitchWithValue("log-severity", SeverityName(severity));
  // Pages may set the clipboard from the renderer; it must be the browser's clipboard.
  if (std::string clipboard = ClipboardFilePath(); !clipboard.empty())
    command_line->AppendSwitchWithValue(kClipboardFileSwitch, clipboard);
  if (CefRefPtr<CefBrowserProcessHandler> handler = ProcessHandler()) {
    handler->OnBeforeChildProcessLaunch(command_line);
    handler->OnRenderProcessThreadCreated(extra_info);
  }
  std::vector<CefString> argv;
  command_line->GetArgv(argv);
  std::vector<std::string> result;
  for (const auto& arg : argv) result.push_back(arg.ToString());
  if (result.empty()) result.push_back(program);
  // The handler was given the command line and may have changed its program or emptied it. The
  // configured path is put back as the first argument, so the application can alter switches but
  // not which executable starts.
  result[0] = program;
  return result;
}

int BrowserProcess::NextBrowserId() { return g_next_browser_id++; }

// The map's reference keeps the browser alive until RemoveBrowser or CefShutdown drops it.
void BrowserProcess::AddBrowser(CefRefPtr<BrowserHostImpl> browser) {
  std::lock_guard<std::mutex> guard(State().lock);
  State().browsers[browser->GetIdentifier()] = browser;
}

void BrowserProcess::RemoveBrowser(int browser_id) {
  // Declared before the guard so that it is destroyed after the guard: if the map held the last
  // reference, the browser's destructor runs with the lock free. An unknown id changes nothing.
  CefRefPtr<BrowserHostImpl> removed;
  std::lock_guard<std::mutex> guard(State().lock);
  auto it = State().browsers.find(browser_id);
  if (it == State().browsers.end()) return;
  removed = it->second;
  State().browsers.erase(it);
}

CefRefPtr<BrowserHostImpl> BrowserProcess::FindBrowser(int browser_id) {
  std::lock_guard<std::mutex> guard(State().lock);
  auto it = State().browsers.find(browser_id);
  return it == State().browsers.end() ? nullptr : it->second;
}

// Returns a copy in ascending id order, so a caller may loop over it while browsers are added or
// removed, and each entry stays alive meanwhile.
std::vector<CefRefPtr<BrowserHostImpl>> BrowserProcess::Browsers() {
  std::lock_guard<std::mutex> guard(State().lock);
  std::vector<CefRefPtr<BrowserHostImpl>> browsers;
  for (const auto& [id, browser] : State().browsers) browsers.push_back(browser);
  return browsers;
}

}  // namespace cefengine

using cefengine::BrowserProcess;
using cefengine::LoopState;
using cefengine::State;

bool CefInitialize(const CefMainArgs& args, const CefSettings& settings,
                   CefRefPtr<CefApp> application, void* /*windows_sandbox_info*/) {
  {
    std::lock_guard<std::mutex> guard(State().lock);
    if (State().initialized) return false;
    // Set under the same lock as the test above, so of two concurrent calls just one goes on to
    // the set-up below. The other gets false, as does any later call until CefShutdown.
    State().initialized = true;
    State().app = application;
    State().subprocess_path = settings.browser_subprocess_path.empty()
                                  ? cefengine::DefaultSubprocessPath()
                                  : settings.browser_subprocess_path.ToString();
    State().log_file = settings.log_file.ToString();
    State().log_severity = settings.log_severity;
    State().loop = LoopState::kNotRun;
  }
  cefengine::SetGlobalCommandLine(args.argc, args.argv);
  cefengine::InitLogging(settings.log_file.ToString(), settings.log_severity);
  cefengine::ApplyNetworkSettings(settings);
  cefengine::SetWindowFramesFilePath(settings.window_frames_file.ToString());
  cefengine::SetClipboardFilePath(settings.clipboard_file.ToString());
  cefengine::RegisterCustomSchemes(application);
  if (application) {
    application->OnBeforeCommandLineProcessing(CefString(),
                                               CefCommandLine::GetGlobalCommandLine());
  }
  cefengine::SetOriginWhitelistObserver(cefengine::BroadcastWhitelist);
  cefengine::StartEngineThreads();
  cefengine::PrepareThread(TID_UI);
  // OnContextInitialized comes from a posted task, so an application should not count on it having
  // run when CefInitialize returns.
  CefPostTask(TID_UI, std::function<void()>(cefengine::ContextInitialized));
  if (std::string socket = settings.control_socket_path.ToString(); !socket.empty()) {
    // A control socket that cannot be opened is logged, and the engine still counts as
    // initialized.
    if (!cefengine::StartControlChannel(socket))
      LOG(ERROR) << "Cannot listen for control commands at " << socket;
  }
  return true;
}

// A call while the loop is running returns at once. After an early quit, the first call moves
// kQuitBeforeRun to kEnded without running; a further call finds kEnded and does run the loop.
void CefRunMessageLoop() {
  {
    std::lock_guard<std::mutex> guard(State().lock);
    if (!State().initialized || State().loop == LoopState::kRunning) return;
    if (State().loop == LoopState::kQuitBeforeRun) {
      State().loop = LoopState::kEnded;
      return;
    }
    State().loop = LoopState::kRunning;
  }
  // Runs without the lock, since CefQuitMessageLoop needs it to end the loop.
  cefengine::RunMessageLoopOn(TID_UI);
  std::lock_guard<std::mutex> guard(State().lock);
  State().loop = LoopState::kEnded;
}

void CefQuitMessageLoop() {
  std::lock_guard<std::mutex> guard(State().lock);
  switch (State().loop) {
    case LoopState::kNotRun:
      State().loop = LoopState::kQuitBeforeRun;
      break;
    case LoopState::kRunning:
      cefengine::QuitMessageLoopOn(TID_UI);
      break;
    // A quit is already recorded or the loop has ended, so there is nothing to do.
    default:
      break;
  }
}

void CefShutdown() {
  if (!BrowserProcess::IsInitialized()) return;
  cefengine::StopControlChannel();
  // Renderers are abandoned before any is waited for, so they can end side by side. The waits then
  // follow one another, each with its own limit: three that hang could take 15 seconds.
  for (const auto& browser : BrowserProcess::Browsers()) browser->AbandonForShutdown();
  for (const auto& renderer : cefengine::RendererHost::LiveRenderers())
    renderer->WaitForExit(cefengine::kRendererExitTimeoutMs);
  cefengine::FileDialogProvider::Reset();
  cefengine::SetOriginWhitelistObserver(nullptr);
  cefengine::StopEngineThreads();
  CefClearSchemeHandlerFactories();
  CefClearCrossOriginWhitelist();
  cefengine::ClearCustomSchemes();
  std::lock_guard<std::mutex> guard(State().lock);
  State().app = nullptr;
  State().browsers.clear();
  // Cleared last, so a new CefInitialize is refused until everything above is done.
  State().initialized = false;
}

bool CefBrowserHost::CreateBrowser(const CefWindowInfo& windowInfo, CefRefPtr<CefClient> client,
                                   const CefString& url, const CefBrowserSettings& settings,
                                   CefRefPtr<CefRequestContext> request_context) {
  if (!BrowserProcess::IsInitialized()) return false;
  CefWindowInfo info = windowInfo;
  CefBrowserSettings browser_settings = settings;
  std::string address = url.ToString();
  // The task captures copies because the caller's references may be gone when it runs. True means
  // that the task was posted, not that a browser was created.
  return CefPostTask(TID_UI, std::function<void()>([info, client, address, browser_settings,
                                                    request_context] {
                       cefengine::BrowserHostImpl::Create(info, client, address, browser_settings,
                                                          request_context);
                     }));
}

CefRefPtr<CefBrowser> CefBrowserHost::CreateBrowserSync(
    const CefWindowInfo& windowInfo, CefRefPtr<CefClient> client, const CefString& url,
    const CefBrowserSettings& settings, CefRefPtr<CefRequestContext> request_context) {
  // Creation happens within this call, so it must already be on the UI thread; elsewhere the
  // result is null.
  if (!BrowserProcess::IsInitialized() || !CefCurrentlyOn(TID_UI)) return nullptr;
  return cefengine::BrowserHostImpl::Create(windowInfo, client, url.ToString(), settings,
                                            request_context)
      .get();
}
