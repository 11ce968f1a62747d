// A small renderer program on the engine layer, standing in for the renderhost in the
// engine's tests. It answers the messages the tests send:
//   "echo" [values...]   -> "echo_reply" with the same values
//   "burst" [count]      -> "burst_item" [i] for i < count from a worker thread while the
//                           render thread holds a lock, then "burst_done"
//   "document"           -> "document_url" [url of the main frame]
//   "origin_check" [source origin, target url] -> "origin_result" [allowed]
//   "fetch" [url]        -> "fetch_result" [error code, http status, mime type, body]
//   "linger"             -> "linger_item" [i] from a detached worker thread, every
//                           millisecond, until sending fails (the renderer has ended)
//   "crash"              -> the process aborts
// and reports itself once with "child_ready" [browser id, extra info, webkit initialised,
// command line, pid, inherited descriptors, custom scheme registered]. The page runtime's
// events come as "context_created" [document url] and "before_navigation" [target url]; a
// navigation whose target holds "cancelled" is cancelled.
#include <dirent.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "include/base/cef_logging.h"
#include "include/cef_app.h"
#include "include/cef_command_line.h"
#include "include/cef_v8.h"
#include "src/child/page_link.h"
#include "src/ipc/message_channel.h"

namespace {

std::vector<int> g_inherited_fds;

std::vector<int> OpenDescriptors() {
  std::vector<int> fds;
  DIR* dir = opendir("/proc/self/fd");
  if (!dir) return fds;
  int own = dirfd(dir);
  while (dirent* entry = readdir(dir)) {
    if (entry->d_name[0] == '.') continue;
    int fd = std::atoi(entry->d_name);
    if (fd != own) fds.push_back(fd);
  }
  closedir(dir);
  return fds;
}

class TestChildApp : public CefApp, public CefRenderProcessHandler {
 public:
  CefRefPtr<CefRenderProcessHandler> GetRenderProcessHandler() override { return this; }

  void OnRegisterCustomSchemes(CefRefPtr<CefSchemeRegistrar> registrar) override {
    scheme_registered_ = registrar->AddCustomScheme("testapp", true, false, false);
  }

  void OnRenderThreadCreated(CefRefPtr<CefListValue> extra_info) override {
    extra_info_ = extra_info->Copy();
  }

  void OnWebKitInitialized() override { webkit_initialized_ = true; }

  void OnBrowserCreated(CefRefPtr<CefBrowser> browser) override {
    LOG(INFO) << "Test child ready for browser " << browser->GetIdentifier();
    CefRefPtr<CefProcessMessage> message = CefProcessMessage::Create("child_ready");
    CefRefPtr<CefListValue> args = message->GetArgumentList();
    args->SetInt(0, browser->GetIdentifier());
    args->SetList(1, extra_info_ ? extra_info_ : CefListValue::Create());
    args->SetBool(2, webkit_initialized_);
    args->SetString(3, CefCommandLine::GetGlobalCommandLine()->GetCommandLineString());
    args->SetInt(4, getpid());
    CefRefPtr<CefListValue> fds = CefListValue::Create();
    for (size_t i = 0; i < g_inherited_fds.size(); ++i) fds->SetInt(i, g_inherited_fds[i]);
    args->SetList(5, fds);
    args->SetBool(6, scheme_registered_);
    browser->SendProcessMessage(PID_BROWSER, message);
  }

  void OnContextCreated(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame,
                        CefRefPtr<CefV8Context> /*context*/) override {
    CefRefPtr<CefProcessMessage> message = CefProcessMessage::Create("context_created");
    message->GetArgumentList()->SetString(0, frame ? frame->GetURL() : CefString());
    browser->SendProcessMessage(PID_BROWSER, message);
  }

  bool OnBeforeNavigation(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> /*frame*/,
                          CefRefPtr<CefRequest> request, NavigationType /*navigation_type*/,
                          bool /*is_redirect*/) override {
    const std::string url = request->GetURL();
    CefRefPtr<CefProcessMessage> message = CefProcessMessage::Create("before_navigation");
    message->GetArgumentList()->SetString(0, url);
    browser->SendProcessMessage(PID_BROWSER, message);
    return url.find("cancelled") != std::string::npos;
  }

  void OnBrowserDestroyed(CefRefPtr<CefBrowser> browser) override {
    LOG(INFO) << "Test child saw browser " << browser->GetIdentifier() << " destroyed";
  }

  bool OnProcessMessageReceived(CefRefPtr<CefBrowser> browser, CefProcessId /*source_process*/,
                                CefRefPtr<CefProcessMessage> message) override {
    const std::string name = message->GetName();
    if (name == "echo") {
      CefRefPtr<CefProcessMessage> reply = CefProcessMessage::Create("echo_reply");
      CefRefPtr<CefListValue> args = message->GetArgumentList();
      for (size_t i = 0; i < args->GetSize(); ++i)
        reply->GetArgumentList()->SetValue(i, args->GetValue(i));
      browser->SendProcessMessage(PID_BROWSER, reply);
      return true;
    }
    if (name == "burst") {
      int count = message->GetArgumentList()->GetInt(0);
      std::mutex lock;
      // The render thread holds a lock the whole time; sending must not need it.
      std::lock_guard<std::mutex> guard(lock);
      std::thread worker([browser, count] {
        for (int i = 0; i < count; ++i) {
          CefRefPtr<CefProcessMessage> item = CefProcessMessage::Create("burst_item");
          item->GetArgumentList()->SetInt(0, i);
          browser->SendProcessMessage(PID_BROWSER, item);
        }
      });
      worker.join();
      browser->SendProcessMessage(PID_BROWSER, CefProcessMessage::Create("burst_done"));
      return true;
    }
    if (name == "document") {
      CefRefPtr<CefProcessMessage> reply = CefProcessMessage::Create("document_url");
      reply->GetArgumentList()->SetString(0, browser->GetMainFrame()->GetURL());
      browser->SendProcessMessage(PID_BROWSER, reply);
      return true;
    }
    if (name == "origin_check") {
      CefRefPtr<CefProcessMessage> reply = CefProcessMessage::Create("origin_result");
      reply->GetArgumentList()->SetBool(
          0, cefengine::PageIsCrossOriginAllowed(message->GetArgumentList()->GetString(0),
                                                 message->GetArgumentList()->GetString(1)));
      browser->SendProcessMessage(PID_BROWSER, reply);
      return true;
    }
    if (name == "fetch") {
      cefengine::PageFetch(browser->GetIdentifier(), message->GetArgumentList()->GetString(0),
                           "testapp://pages/", [browser](const cefengine::PageFetchResult& result) {
                             CefRefPtr<CefProcessMessage> reply =
                                 CefProcessMessage::Create("fetch_result");
                             CefRefPtr<CefListValue> args = reply->GetArgumentList();
                             args->SetInt(0, result.error_code);
                             args->SetInt(1, result.http_status);
                             args->SetString(2, result.mime_type);
                             args->SetString(3, result.body);
                             browser->SendProcessMessage(PID_BROWSER, reply);
                           });
      return true;
    }
    if (name == "linger") {
      std::thread([browser] {
        for (int i = 0;; ++i) {
          CefRefPtr<CefProcessMessage> item = CefProcessMessage::Create("linger_item");
          item->GetArgumentList()->SetInt(0, i);
          if (!browser->SendProcessMessage(PID_BROWSER, item)) return;
          std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
      }).detach();
      return true;
    }
    if (name == "oversized") {
      // Lowers this renderer's limit, tries a message above it, and tells what the send gave.
      const int limit = message->GetArgumentList()->GetInt(0);
      cefengine::SetMaxFrameSizeForTesting(static_cast<uint32_t>(limit));
      const std::string bytes(static_cast<size_t>(limit), 'x');
      CefRefPtr<CefProcessMessage> large = CefProcessMessage::Create("oversized_item");
      large->GetArgumentList()->SetBinary(0, CefBinaryValue::Create(bytes.data(), bytes.size()));
      CefRefPtr<CefProcessMessage> reply = CefProcessMessage::Create("oversized_result");
      reply->GetArgumentList()->SetBool(0, browser->SendProcessMessage(PID_BROWSER, large));
      browser->SendProcessMessage(PID_BROWSER, reply);
      return true;
    }
    if (name == "crash") std::abort();
    return false;
  }

 private:
  CefRefPtr<CefListValue> extra_info_;
  bool webkit_initialized_ = false;
  bool scheme_registered_ = false;

  IMPLEMENT_REFCOUNTING(TestChildApp);
};

}  // namespace

int main(int argc, char** argv) {
  g_inherited_fds = OpenDescriptors();
  CefMainArgs args(argc, argv);
  CefRefPtr<TestChildApp> app = new TestChildApp();
  int exit_code = CefExecuteProcess(args, app.get(), nullptr);
  return exit_code < 0 ? 2 : exit_code;
}
