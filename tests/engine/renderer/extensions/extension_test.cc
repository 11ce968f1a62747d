// Registered extensions in fresh contexts: native declarations, scope, arguments.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "include/cef_v8.h"
#include "src/renderer/native_declarations.h"
#include "src/renderer/script_extensions.h"
#include "src/renderer/v8_context_core.h"
#include "src/renderer/v8_context_impl.h"

namespace {

using cefengine::ScriptExtensions;
using cefengine::V8ContextCore;
using cefengine::V8ContextImpl;

// One native call as the handler saw it, with arguments as text so that tests can compare whole
// vectors.
struct Call {
  std::string name;
  std::vector<std::string> arguments;  // String(value) of each, "undefined" included
};

// Records calls and answers "from " plus the function name, so a test can check both what reached
// native code and what came back to script.
class RecordingHandler : public CefV8Handler {
 public:
  bool Execute(const CefString& name, CefRefPtr<CefV8Value> /*object*/,
               const CefV8ValueList& arguments, CefRefPtr<CefV8Value>& retval,
               CefString& /*exception*/) override {
    Call call{name.ToString(), {}};
    for (const auto& argument : arguments) {
      // Handles undefined, strings and integers; other types would go through GetIntValue, so
      // tests should pass just these three.
      call.arguments.push_back(argument->IsUndefined() ? "undefined"
                               : argument->IsString()  ? argument->GetStringValue().ToString()
                                                       : std::to_string(argument->GetIntValue()));
    }
    calls.push_back(call);
    retval = CefV8Value::CreateString("from " + name.ToString());
    return true;
  }
  std::vector<Call> calls;
  IMPLEMENT_REFCOUNTING(RecordingHandler);
};

// The wrappers differ on purpose: Two declares its parameters, while Search declares none yet is
// passed four. Bridge.text holds a declaration inside a string literal, which must survive
// translation as plain text.
const char kBridge[] = R"(
var Bridge;
if (!Bridge) Bridge = {};
(function() {
  Bridge.two = function(a, b) {
    native function Two(a, b);
    return Two(a, b);
  };
  Bridge.search = function(str, forward, matchCase, findNext) {
    native function Search();
    return Search(str, forward, matchCase, findNext);
  };
  Bridge.text = "native function NotANative();";
})();
)";

class ExtensionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Registrations are static and outlast a test. A leftover "v8/test" would make the next test's
    // registration fail as a duplicate, so they are cleared before and after.
    ScriptExtensions::ResetForTesting();
    handler_ = new RecordingHandler();
  }
  void TearDown() override {
    // Balances the Enter that NewContext made for each context.
    for (auto& context : contexts_) context->Exit();
    ScriptExtensions::ResetForTesting();
  }

  // Builds a context the way a page gets one: the extensions run in the bare core before any other
  // script. An extension must therefore be registered before this call. The context stays entered
  // until TearDown.
  CefRefPtr<CefV8Context> NewContext() {
    CefRefPtr<V8ContextCore> core = V8ContextCore::Create(nullptr, nullptr);
    ScriptExtensions::RunIn(core);
    CefRefPtr<CefV8Context> context = new V8ContextImpl(core);
    context->Enter();
    contexts_.push_back(context);
    return context;
  }

  // Reduces a result to text: strings as they are, booleans as true or false, other types as "?",
  // and an exception as "threw " plus its message. Scripts that yield something else end in 'ok'
  // or wrap the value in String().
  std::string Eval(CefRefPtr<CefV8Context> context, const std::string& code) {
    CefRefPtr<CefV8Value> result;
    CefRefPtr<CefV8Exception> exception;
    if (!context->Eval(code, result, exception)) return "threw " + exception->GetMessage().ToString();
    return result->IsString() ? result->GetStringValue().ToString()
                              : result->IsBool() ? (result->GetBoolValue() ? "true" : "false")
                                                 : "?";
  }

  CefRefPtr<RecordingHandler> handler_;
  std::vector<CefRefPtr<CefV8Context>> contexts_;
};

// The arguments are those the wrapper passes on, not those of the outer call or the declaration.
// Bridge.two('x') gives x and undefined because the wrapper names b, a third argument 'z' is
// dropped, and Search gets four despite its empty parameter list.
TEST_F(ExtensionTest, NativeFunctionsReceiveExactlyTheWrappersArguments) {
  ASSERT_TRUE(CefRegisterExtension("v8/test", kBridge, handler_.get()));
  CefRefPtr<CefV8Context> context = NewContext();
  EXPECT_EQ(Eval(context, "Bridge.two('x')"), "from Two");
  EXPECT_EQ(Eval(context, "Bridge.two('x', 'y', 'z'); 'ok'"), "ok");
  EXPECT_EQ(Eval(context, "Bridge.search('a', 1, 2, 3); 'ok'"), "ok");
  // Stops here on a wrong count, since the lines below index into the calls.
  ASSERT_EQ(handler_->calls.size(), 3u);
  EXPECT_EQ(handler_->calls[0].name, "Two");
  EXPECT_EQ(handler_->calls[0].arguments, (std::vector<std::string>{"x", "undefined"}));
  EXPECT_EQ(handler_->calls[1].arguments, (std::vector<std::string>{"x", "y"}));
  EXPECT_EQ(handler_->calls[2].name, "Search");
  EXPECT_EQ(handler_->calls[2].arguments, (std::vector<std::string>{"a", "1", "2", "3"}));
}

TEST_F(ExtensionTest, TopLevelVarsAreGlobalAndNativesStayInTheirScope) {
  ASSERT_TRUE(CefRegisterExtension("v8/test", kBridge, handler_.get()));
  CefRefPtr<CefV8Context> context = NewContext();
  EXPECT_EQ(Eval(context, "String(this.Bridge === Bridge && typeof Bridge.two)"), "function");
  // The natives are declared inside the wrapper functions, so global code must not see their
  // names.
  EXPECT_EQ(Eval(context, "typeof Two + ',' + typeof Search"), "undefined,undefined");
  EXPECT_EQ(Eval(context, "Bridge.text"), "native function NotANative();");
  // A top-level var creates an enumerable property on the global object, so Object.keys has to
  // list it.
  EXPECT_EQ(Eval(context, "Object.keys(this).indexOf('Bridge') >= 0 ? 'listed' : 'hidden'"),
            "listed");
}

// The page replaces Function.prototype.apply and removes the array iterator that spread syntax
// relies on. The call must still reach the handler with p and q, so generated code cannot look up
// either one at call time.
TEST_F(ExtensionTest, NativesDoNotDependOnBuiltInsThePageCanReplace) {
  ASSERT_TRUE(CefRegisterExtension("v8/test", kBridge, handler_.get()));
  CefRefPtr<CefV8Context> context = NewContext();
  EXPECT_EQ(Eval(context, "Function.prototype.apply = function() { return 'hijacked'; };"
                          "Array.prototype[Symbol.iterator] = null; Bridge.two('p', 'q')"),
            "from Two");
  ASSERT_EQ(handler_->calls.size(), 1u);
  EXPECT_EQ(handler_->calls[0].arguments, (std::vector<std::string>{"p", "q"}));
}

// The mark set in the first context must not show in the second, while one handler serves both.
TEST_F(ExtensionTest, EveryContextGetsItsOwnObjectAndKeepsATruthyOne) {
  ASSERT_TRUE(CefRegisterExtension("v8/test", kBridge, handler_.get()));
  CefRefPtr<CefV8Context> first = NewContext();
  Eval(first, "Bridge.mark = 'first'");
  CefRefPtr<CefV8Context> second = NewContext();
  EXPECT_EQ(Eval(second, "String(Bridge.mark)"), "undefined");
  EXPECT_EQ(Eval(second, "Bridge.two(1, 2)"), "from Two");
}

// A repeated name, a syntax error and a missing name are each refused. The final script gives "1"
// for A and "undefined" for B, which shows that the refused duplicate neither ran nor displaced
// the first.
TEST_F(ExtensionTest, RegistrationRefusesDuplicatesAndBrokenCode) {
  EXPECT_TRUE(CefRegisterExtension("v8/a", "var A = 1;", nullptr));
  EXPECT_FALSE(CefRegisterExtension("v8/a", "var B = 1;", nullptr));
  EXPECT_FALSE(CefRegisterExtension("v8/broken", "function (", nullptr));
  EXPECT_FALSE(CefRegisterExtension("", "var C = 1;", nullptr));
  EXPECT_EQ(Eval(NewContext(), "String(A) + typeof B"), "1undefined");
}

// Only F is a real declaration: the others sit in comments or a string, or belong to the longer
// word xnative. F spans two lines, and its inner newline is kept so that later code stays on its
// line; that makes four in all. The body calls through $h, the holder name passed in.
TEST(NativeDeclarationsTest, KeepsLinesAndSkipsLiteralsAndComments) {
  auto translated = cefengine::TranslateNativeDeclarations(
      u"// native function InComment();\nnative function F(a,\n b);\nvar s = 'native function G();';"
      u"\n/* native function H(); */ xnative function I();",
      u"$h");
  EXPECT_EQ(translated.native_names, (std::vector<std::u16string>{u"F"}));
  EXPECT_EQ(std::count(translated.code.begin(), translated.code.end(), u'\n'), 4);
  EXPECT_NE(translated.code.find(u"function F() { return $h.F(this, arguments); }"),
            std::u16string::npos);
}

}  // namespace
