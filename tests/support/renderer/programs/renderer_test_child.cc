// A renderer program for the script engine's tests. It registers the extension "v8/test"
// with the native functions behind Test.record, Test.makeValues, Test.ask and Test.once, and
// tells the browser process about every renderer event:
//   "record" [description of each argument]     Test.record(...)
//   "ask" []                                     Test.ask(callback); "answer" [text] calls it
//   "context_created" [url]
//   "context_released" [url, same as created, browser id]
//   "before_navigation" [type, url]              cancelled while "cancel_back_forward" [true]
//   "uncaught" [message]
//   "nested_delivery" [name]                     a message arrived while a script ran
//   "eval" [code] runs code in the current document.
#include <cmath>
#include <map>
#include <string>

#include "include/cef_app.h"
#include "include/cef_v8.h"

namespace {

// Each "native function" declaration binds a wrapper to TestHandler::Execute, which receives the
// declared name, such as "Record". Record.apply passes on however many arguments the script gave,
// while Ask and Once take exactly one.
const char kExtension[] = R"(
var Test;
if (!Test) Test = {};
(function() {
  Test.record = function() {
    native function Record();
    return Record.apply(this, arguments);
  };
  Test.makeValues = function() {
    native function MakeValues();
    return MakeValues();
  };
  Test.ask = function(callback) {
    native function Ask(callback);
    return Ask(callback);
  };
  Test.once = function(name) {
    native function Once(name);
    return Once(name);
  };
})();
)";

// Turns a value into text that keeps its type visible, recursing through arrays and objects: [1,
// "a"] becomes "array:[int:1,string:a]". Functions and arrays are objects too, so their tests must
// stay ahead of IsObject.
std::string Describe(CefRefPtr<CefV8Value> value, int depth = 0) {
  if (!value) return "none";
  if (value->IsUndefined()) return "undefined";
  if (value->IsNull()) return "null";
  if (value->IsBool()) return std::string("bool:") + (value->GetBoolValue() ? "true" : "false");
  if (value->IsInt()) return "int:" + std::to_string(value->GetIntValue());
  if (value->IsUInt()) return "uint:" + std::to_string(value->GetUIntValue());
  if (value->IsDouble()) {
    double number = value->GetDoubleValue();
    // -0.0 compares equal to 0, so only the sign bit tells the two apart.
    if (number == 0 && std::signbit(number)) return "double:-0";
    std::string text = std::to_string(number);
    // to_string writes six decimals; cutting the trailing zeros turns 2.500000 into "2.5". The
    // point itself stays, so 4294967296 comes out as "4294967296.".
    return "double:" + text.substr(0, text.find_last_not_of('0') + 1);
  }
  if (value->IsString()) return "string:" + value->GetStringValue().ToString();
  // Ends the recursion for an object that contains itself. Plain values have returned by now, so
  // only functions, arrays and objects at depth 9 become "deep".
  if (depth > 8) return "deep";
  if (value->IsFunction()) return "function:" + value->GetFunctionName().ToString();
  if (value->IsArray()) {
    std::string text = "array:[";
    for (int i = 0; i < value->GetArrayLength(); ++i) {
      text += (i ? "," : "") + Describe(value->GetValue(i), depth + 1);
    }
    return text + "]";
  }
  if (value->IsObject()) {
    std::vector<CefString> keys;
    value->GetKeys(keys);
    std::string text = "object:{";
    for (size_t i = 0; i < keys.size(); ++i) {
      text += (i ? "," : "") + keys[i].ToString() + "=" + Describe(value->GetValue(keys[i]), depth + 1);
    }
    return text + "}";
  }
  return "unknown";
}

void Send(CefRefPtr<CefBrowser> browser, CefRefPtr<CefProcessMessage> message) {
  if (browser) browser->SendProcessMessage(PID_BROWSER, message);
}

// Carries out the native functions of kExtension, told apart by name. A pending Ask is kept in
// public fields because TestChildApp calls it when "answer" arrives and drops it when its context
// goes.
class TestHandler : public CefV8Handler {
 public:
  bool Execute(const CefString& name, CefRefPtr<CefV8Value> /*object*/,
               const CefV8ValueList& arguments, CefRefPtr<CefV8Value>& retval,
               CefString& exception) override {
    CefRefPtr<CefV8Context> context = CefV8Context::GetCurrentContext();
    if (name == "Record") {
      CefRefPtr<CefProcessMessage> message = CefProcessMessage::Create("record");
      for (size_t i = 0; i < arguments.size(); ++i) {
        // The browser process gets descriptions, one string per argument at the same index, since
        // V8 values cannot leave this process.
        message->GetArgumentList()->SetString(i, Describe(arguments[i]));
      }
      Send(context->GetBrowser(), message);
      return true;
    }
    if (name == "MakeValues") {
      retval = MakeValues();
      return true;
    }
    if (name == "Ask" && arguments.size() == 1 && arguments[0]->IsFunction()) {
      // The callback runs later, from a message, so its context is saved with it. A second Ask
      // replaces the first; one callback at most is pending.
      ask_context = context;
      ask_callback = arguments[0];
      Send(context->GetBrowser(), CefProcessMessage::Create("ask"));
      return true;
    }
    if (name == "Once" && arguments.size() == 1 && arguments[0]->IsString()) {
      // operator[] starts an unseen name at 0, so the first call for a name gives true and later
      // ones false. The counts belong to the handler, not the page, and so carry over to later
      // documents in this process.
      retval = CefV8Value::CreateBool(seen_[arguments[0]->GetStringValue().ToString()]++ == 0);
      return true;
    }
    // Wrong arguments end here as well as unknown names. Returning true with |exception| set makes
    // CEF throw it in the calling script.
    exception = "bad call of " + name.ToString();
    return true;
  }

  CefRefPtr<CefV8Context> ask_context;
  CefRefPtr<CefV8Value> ask_callback;

 private:
  // Must run inside an entered context, as it does under Execute. The values sit at type borders:
  // 4294967295 does not fit an int, -0.0 differs from 0 only in its sign, and the text ends in a
  // character that takes two UTF-16 units.
  static CefRefPtr<CefV8Value> MakeValues() {
    CefRefPtr<CefV8Value> values = CefV8Value::CreateObject(nullptr, nullptr);
    auto set = [&](const char* key, CefRefPtr<CefV8Value> value) {
      values->SetValue(key, value, V8_PROPERTY_ATTRIBUTE_NONE);
    };
    set("nothing", CefV8Value::CreateNull());
    set("yes", CefV8Value::CreateBool(true));
    set("int", CefV8Value::CreateInt(-5));
    set("uint", CefV8Value::CreateUInt(4294967295u));
    set("double", CefV8Value::CreateDouble(2.5));
    set("negativeZero", CefV8Value::CreateDouble(-0.0));
    set("text", CefV8Value::CreateString(u"a\U0001F600"));
    CefRefPtr<CefV8Value> list = CefV8Value::CreateArray(2);
    list->SetValue(0, CefV8Value::CreateInt(1));
    CefRefPtr<CefV8Value> inner = CefV8Value::CreateObject(nullptr, nullptr);
    inner->SetValue("deep", CefV8Value::CreateString("x"), V8_PROPERTY_ATTRIBUTE_READONLY);
    list->SetValue(1, inner);
    set("list", list);
    // Does not go through |set|, which applies no attributes; this property has to be read-only
    // for scripts.
    values->SetValue("fixed", CefV8Value::CreateInt(1), V8_PROPERTY_ATTRIBUTE_READONLY);
    return values;
  }

  std::map<std::string, int> seen_;
  IMPLEMENT_REFCOUNTING(TestHandler);
};

// Acts as both the app and its render process handler: it reports renderer events to the browser
// process and carries out the commands that come back. Those commands work on the newest context,
// in context_, and on the pending Ask in handler_.
class TestChildApp : public CefApp, public CefRenderProcessHandler {
 public:
  CefRefPtr<CefRenderProcessHandler> GetRenderProcessHandler() override { return this; }

  void OnRegisterCustomSchemes(CefRefPtr<CefSchemeRegistrar> registrar) override {
    // The flags make the scheme standard, so its URLs are parsed like http ones, but neither local
    // nor display-isolated. CEF expects the same registration in every process, so a change here
    // must be matched in the browser's.
    registrar->AddCustomScheme("korvan", true, false, false);
  }

  void OnWebKitInitialized() override {
    // One handler serves all contexts of the process; keeping it in handler_ gives the callbacks
    // below access to the pending Ask.
    handler_ = new TestHandler();
    CefRegisterExtension("v8/test", kExtension, handler_.get());
  }

  void OnContextCreated(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> /*frame*/,
                        CefRefPtr<CefV8Context> context) override {
    // A new context in any frame takes over as the target of "eval" and as the one that later
    // releases are compared with.
    context_ = context;
    CefRefPtr<CefProcessMessage> message = CefProcessMessage::Create("context_created");
    message->GetArgumentList()->SetString(0, Url(context));
    Send(browser, message);
  }

  void OnContextReleased(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> /*frame*/,
                         CefRefPtr<CefV8Context> context) override {
    CefRefPtr<CefProcessMessage> message = CefProcessMessage::Create("context_released");
    message->GetArgumentList()->SetString(0, Url(context));
    // False when a newer context was created before this one was released.
    message->GetArgumentList()->SetBool(1, context_ && context_->IsSame(context));
    message->GetArgumentList()->SetInt(2, context->GetBrowser() ? context->GetBrowser()->GetIdentifier() : -1);
    Send(browser, message);
    // Callback and context are dropped together, so neither is used after the release. An "answer"
    // arriving later finds no callback and is reported as unhandled. An Ask from another context
    // stays pending.
    if (handler_->ask_context && handler_->ask_context->IsSame(context)) {
      handler_->ask_context = nullptr;
      handler_->ask_callback = nullptr;
    }
  }

  bool OnBeforeNavigation(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> /*frame*/,
                          CefRefPtr<CefRequest> request, NavigationType type,
                          bool /*is_redirect*/) override {
    CefRefPtr<CefProcessMessage> message = CefProcessMessage::Create("before_navigation");
    message->GetArgumentList()->SetInt(0, type);
    message->GetArgumentList()->SetString(1, request->GetURL());
    Send(browser, message);
    // True cancels the navigation. The message has gone out by then, so the browser process hears
    // of cancelled navigations too.
    return type == NAVIGATION_BACK_FORWARD && cancel_back_forward_;
  }

  void OnUncaughtException(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> /*frame*/,
                           CefRefPtr<CefV8Context> /*context*/,
                           CefRefPtr<CefV8Exception> exception,
                           CefRefPtr<CefV8StackTrace> /*stack_trace*/) override {
    CefRefPtr<CefProcessMessage> message = CefProcessMessage::Create("uncaught");
    message->GetArgumentList()->SetString(0, exception->GetMessage());
    Send(browser, message);
  }

  bool OnProcessMessageReceived(CefRefPtr<CefBrowser> browser, CefProcessId /*source*/,
                                CefRefPtr<CefProcessMessage> message) override {
    const std::string name = message->GetName();
    // A context is already entered here only if the message came in while script was on the stack.
    // This adds a report; the message itself is still handled below.
    if (CefV8Context::InContext()) {
      CefRefPtr<CefProcessMessage> nested = CefProcessMessage::Create("nested_delivery");
      nested->GetArgumentList()->SetString(0, name);
      Send(browser, nested);
    }
    if (name == "cancel_back_forward") {
      cancel_back_forward_ = message->GetArgumentList()->GetBool(0);
      return true;
    }
    if (name == "answer" && handler_->ask_callback) {
      // ExecuteFunction needs an entered context. The local reference makes Exit match Enter even
      // if the callback calls Test.ask again and replaces ask_context.
      CefRefPtr<CefV8Context> context = handler_->ask_context;
      context->Enter();
      handler_->ask_callback->ExecuteFunction(
          nullptr, {CefV8Value::CreateString(message->GetArgumentList()->GetString(0))});
      context->Exit();
      return true;
    }
    // context_ may still hold a released context, hence the IsValid test; the command then counts
    // as unhandled. Result and exception are discarded, so the code has to show its effect in
    // other ways, such as Test.record.
    if (name == "eval" && context_ && context_->IsValid()) {
      CefRefPtr<CefV8Value> result;
      CefRefPtr<CefV8Exception> exception;
      context_->Eval(message->GetArgumentList()->GetString(0), result, exception);
      return true;
    }
    return false;
  }

 private:
  // Asks the document itself by running script in the context; an invalid context or a failed
  // evaluation gives an empty string.
  static std::string Url(CefRefPtr<CefV8Context> context) {
    CefRefPtr<CefV8Value> result;
    CefRefPtr<CefV8Exception> exception;
    if (context->IsValid() && context->Eval("location.href", result, exception)) {
      return result->GetStringValue();
    }
    return "";
  }

  CefRefPtr<TestHandler> handler_;
  CefRefPtr<CefV8Context> context_;
  bool cancel_back_forward_ = false;

  IMPLEMENT_REFCOUNTING(TestChildApp);
};

}  // namespace

int main(int argc, char** argv) {
  CefMainArgs args(argc, argv);
  CefRefPtr<TestChildApp> app = new TestChildApp();
  // Blocks until the renderer ends and returns its exit code. Started without a process type it
  // returns -1 at once, which becomes 2, as this program has no browser part.
  int exit_code = CefExecuteProcess(args, app.get(), nullptr);
  return exit_code < 0 ? 2 : exit_code;
}
