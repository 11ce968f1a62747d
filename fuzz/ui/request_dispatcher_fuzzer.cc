// Process messages from a renderer, broken or hostile, reach the browser process's request
// dispatcher: whatever the name and the arguments, each is answered or dropped, never a crash.
//
// Input: byte 0 picks the name (one of the twenty requests, one spelled in capitals, or the
// text up to the first NUL of the rest), byte 1 bit 0 sends it from a window that shows another
// site; the rest is the argument list in the wire form of process messages, or else JSON.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <boost/filesystem.hpp>

#include "include/cef_browser.h"
#include "include/cef_parser.h"
#include "include/cef_process_message.h"
#include "include/test/cef_test_support.h"
#include "shared/game/GameController.h"
#include "shared/game/GameControllerDelegate.h"
#include "shared/game/LaunchErrors.h"
#include "shared/ui/Analytics.h"
#include "shared/ui/AnalyticsRequests.h"
#include "shared/ui/FileInfoRequest.h"
#include "shared/ui/FileRequests.h"
#include "shared/ui/GameInstanceRequests.h"
#include "shared/ui/PreferencesRequests.h"
#include "shared/ui/RequestDispatcher.h"
#include "shared/ui/SystemInfoRequest.h"
#include "shared/ui/UIProvider.h"
#include "shared/ui/WindowRequests.h"

namespace fs = boost::filesystem;

namespace {

// Every path the input names is taken below this folder, so the fuzzer writes nowhere else.
fs::path g_sandbox;

fs::path Confined(const std::string& text) {
  fs::path confined = g_sandbox / "paths";
  for (const fs::path& element : fs::path(text).relative_path()) {
    confined /= element == ".." || element == "." ? fs::path("dot") : element;
  }
  return confined;
}

// Answers every dialog, later on the UI thread, with its default path as the chosen file.
class Host : public cefengine::NoOpBrowserHost {
 public:
  void RunFileDialog(FileDialogMode, const CefString&, const CefString& default_file_path,
                     const std::vector<CefString>&, int selected_accept_filter,
                     CefRefPtr<CefRunFileDialogCallback> callback) override {
    std::vector<CefString> chosen;
    if (!default_file_path.empty()) chosen.push_back(default_file_path);
    CefPostTask(TID_UI, std::function<void()>([callback, selected_accept_filter, chosen] {
                  callback->OnFileDialogDismissed(selected_accept_filter, chosen);
                }));
  }
};

// A window whose renderer takes every reply and does nothing with it.
class Browser : public cefengine::NoOpBrowser {
 public:
  Browser(int id, std::string url)
      : id(id), frame(new cefengine::NoOpFrame(std::move(url))), host(new Host()) {}
  CefRefPtr<CefBrowserHost> GetHost() override { return host; }
  int GetIdentifier() override { return id; }
  CefRefPtr<CefFrame> GetMainFrame() override { return frame; }
  CefRefPtr<CefFrame> GetFocusedFrame() override { return frame; }
  CefRefPtr<CefFrame> GetFrame(int64) override { return frame; }
  CefRefPtr<CefFrame> GetFrame(const CefString&) override { return frame; }
  size_t GetFrameCount() override { return 1; }

 private:
  const int id;
  CefRefPtr<CefFrame> frame;
  CefRefPtr<CefBrowserHost> host;
};

class Delegate : public GameControllerDelegate {
 public:
  void CheckApplicationClose() override {}
  void CreateLauncherBrowser() override {}
  std::shared_ptr<Analytics> GetAnalytics() override { return analytics; }
  std::shared_ptr<Analytics> analytics = std::make_shared<Analytics>();
};

// Packaged pages that are never there: a copy writes nothing.
class NoPages : public UIProvider {
 public:
  bool OnRequest(scoped_refptr<CefResourceManager::Request>) override { return false; }
  boost::optional<LaunchError> DownloadFile(std::string name, fs::path) override {
    return LaunchError(LaunchErrors::CANT_ACCESS_FILE).WithDetails(name);
  }
};

struct Harness {
  cefengine::ScopedTestEngineThreads threads;
  std::shared_ptr<GameController> controller;
  NoPages pages;
  std::unique_ptr<RequestDispatcher> dispatcher;
  CefRefPtr<CefBrowser> launcher = new Browser(1, "korvan://launcher/launcher.html");
  CefRefPtr<CefBrowser> foreign = new Browser(2, "https://example.com/");
};

Harness* g_harness = nullptr;

// Keeps what the input names inside the sandbox; the rest is passed on untouched.
void Confine(const std::string& name, CefRefPtr<CefListValue> arguments) {
  if (name == "open_file_dialog" && arguments->GetType(2) == VTYPE_STRING &&
      !arguments->GetString(2).empty()) {
    arguments->SetString(2, Confined(arguments->GetString(2).ToString()).string());
  }
  if (name == "add_game_instance" && arguments->GetType(1) == VTYPE_DICTIONARY) {
    CefRefPtr<CefDictionaryValue> configuration = arguments->GetDictionary(1)->Copy();
    configuration->SetString("gameDir", (g_sandbox / "game").string());
    arguments->SetDictionary(1, configuration);
  }
}

CefRefPtr<CefListValue> ArgumentsOf(const std::string& bytes) {
  if (CefRefPtr<CefListValue> decoded = cefengine::DecodeListValue(bytes)) return decoded;
  CefRefPtr<CefListValue> list = CefListValue::Create();
  CefRefPtr<CefValue> value = CefParseJSON(bytes, JSON_PARSER_RFC);
  if (!value) return list;
  if (value->GetType() == VTYPE_LIST) return value->GetList();
  list->SetValue(0, value);
  return list;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  cefengine::InitLogging("", LOGSEVERITY_DISABLE);
  g_sandbox = fs::temp_directory_path() / fs::unique_path("request-dispatcher-fuzz-%%%%-%%%%");
  fs::create_directories(g_sandbox / "work");
  std::atexit([] {
    boost::system::error_code ignored;
    fs::remove_all(g_sandbox, ignored);
  });
  // Nothing leaves the machine and no program is started.
  for (const char* variable : {"TESSARION_LIBRARY_BASE_URL", "TESSARION_VERSIONS_BASE_URL",
                               "TESSARION_ASSET_INDEX_BASE_URL",
                               "TESSARION_ASSET_OBJECTS_BASE_URL"}) {
    setenv(variable, "http://127.0.0.1:9/", 1);
  }
  setenv("TESSARION_OPENER", (g_sandbox / "no-opener").c_str(), 1);

  g_harness = new Harness();
  const fs::path workDir = g_sandbox / "work";
  g_harness->threads.RunAndWait(TID_UI, [workDir] {
    Harness& h = *g_harness;
    h.controller = GameController::Create(std::make_shared<Delegate>(), workDir);
    auto analytics = std::make_shared<Analytics>();
    RequestDispatcher::Handlers handlers;
    handlers.windows = std::make_unique<WindowRequests>([](int) {});
    std::weak_ptr<GameController> controller = h.controller;
    handlers.games = std::make_unique<GameInstanceRequests>(
        *h.controller, [controller](CefRefPtr<CefBrowser> browser, int id) {
          CefPostTask(TID_IO, std::function<void()>([controller, browser, id] {
                        if (auto alive = controller.lock()) alive->RegisterLogListener(id, browser);
                      }));
        });
    handlers.systemInfo = std::make_unique<SystemInfoRequest>(
        workDir, workDir / "lock", boost::none, analytics,
        [] { return boost::optional<std::string>("fuzz"); });
    handlers.preferences = std::make_unique<PreferencesRequests>(workDir);
    handlers.analytics = std::make_unique<AnalyticsRequests>(analytics);
    handlers.files = std::make_unique<FileRequests>(nullptr, &h.pages);
    handlers.fileInfo = std::make_unique<FileInfoRequest>(workDir, workDir / "lock");
    h.dispatcher = std::make_unique<RequestDispatcher>(std::move(handlers));
  });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  static const std::vector<std::string> names = RequestDispatcher::RequestNames();
  std::string rest(reinterpret_cast<const char*>(data + 2), size - 2);
  std::string name;
  const size_t pick = data[0] % (names.size() + 2);
  if (pick < names.size()) {
    name = names[pick];
  } else if (pick == names.size()) {
    name = names[data[0] % names.size()];
    for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  } else {
    const size_t end = rest.find('\0');
    name = rest.substr(0, end);
    rest = end == std::string::npos ? std::string() : rest.substr(end + 1);
  }

  CefRefPtr<CefProcessMessage> message = CefProcessMessage::Create(name);
  CefRefPtr<CefListValue> arguments = ArgumentsOf(rest);
  Confine(name, arguments);
  CefRefPtr<CefListValue> target = message->GetArgumentList();
  for (size_t i = 0; i < arguments->GetSize(); ++i) target->SetValue(i, arguments->GetValue(i));

  Harness& h = *g_harness;
  CefRefPtr<CefBrowser> sender = data[1] & 1 ? h.foreign : h.launcher;
  h.threads.RunAndWait(TID_UI, [&] { h.dispatcher->OnProcessMessageReceived(sender, message); });
  // Dialog answers and the reads they start finish before the next input.
  h.threads.Flush(TID_UI);
  h.threads.Flush(TID_FILE);
  return 0;
}
