// The renderer of the bridge benchmark: the renderhost's renderer application with two
// baselines beside it, a bare native function doing the work of TSLauncher.sha1 without the
// bridge ("Bench.sha1"), and the engine's bare process message round trip ("ping" answered by
// "pong" with the same arguments, no script involved).
#include "include/cef_app.h"
#include "include/cef_v8.h"
#include "shared/io/SHA1.h"
#include "shared/ui/LauncherAppRenderer.h"

namespace {

const char kBenchSource[] = R"(
var Bench = {};
Bench.sha1 = function(input) {
  native function BareSha1(input);
  return BareSha1(input);
};
)";

class BareHandler : public CefV8Handler {
 public:
  bool Execute(const CefString& /*name*/, CefRefPtr<CefV8Value> /*object*/,
               const CefV8ValueList& arguments, CefRefPtr<CefV8Value>& retval,
               CefString& /*exception*/) override {
    if (arguments.size() != 1 || !arguments[0]->IsString()) return false;
    retval = CefV8Value::CreateString(SHA1::from_string(arguments[0]->GetStringValue().ToString()));
    return true;
  }
  IMPLEMENT_REFCOUNTING(BareHandler);
};

class BenchRendererApp : public LauncherAppRenderer {
 public:
  void OnWebKitInitialized() override {
    LauncherAppRenderer::OnWebKitInitialized();
    CefRegisterExtension("v8/bench", kBenchSource, new BareHandler());
  }

  bool OnProcessMessageReceived(CefRefPtr<CefBrowser> browser, CefProcessId source,
                                CefRefPtr<CefProcessMessage> message) override {
    if (message->GetName().ToString() != "ping") {
      return LauncherAppRenderer::OnProcessMessageReceived(browser, source, message);
    }
    CefRefPtr<CefProcessMessage> pong = CefProcessMessage::Create("pong");
    CefRefPtr<CefListValue> arguments = message->GetArgumentList();
    for (size_t i = 0; i < arguments->GetSize(); ++i) {
      pong->GetArgumentList()->SetValue(i, arguments->GetValue(i));
    }
    browser->SendProcessMessage(PID_BROWSER, pong);
    return true;
  }
};

}  // namespace

int main(int argc, char* argv[]) {
  CefMainArgs args(argc, argv);
  CefRefPtr<CefApp> application = new BenchRendererApp();
  return CefExecuteProcess(args, application, nullptr);
}
