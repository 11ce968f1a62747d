// Script values over a fresh context: classification, getters, properties, calls.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "include/cef_v8.h"
#include "src/renderer/v8_context_core.h"
#include "src/renderer/v8_context_impl.h"

namespace {

using cefengine::V8ContextCore;
using cefengine::V8ContextImpl;

// Notes each call and then lets on_call, if a test has set it, decide the result. Without on_call
// the call counts as handled and retval stays unset.
class RecordingHandler : public CefV8Handler {
 public:
  bool Execute(const CefString& name, CefRefPtr<CefV8Value> /*object*/,
               const CefV8ValueList& arguments, CefRefPtr<CefV8Value>& retval,
               CefString& exception) override {
    names.push_back(name.ToString());
    // Holds the arguments of the latest call alone, whereas names grows with each call.
    last_arguments = arguments;
    if (on_call) return on_call(arguments, retval, exception);
    return true;
  }
  std::vector<std::string> names;
  CefV8ValueList last_arguments;
  std::function<bool(const CefV8ValueList&, CefRefPtr<CefV8Value>&, CefString&)> on_call;
  IMPLEMENT_REFCOUNTING(RecordingHandler);
};

// The context stays entered for the whole test, because creating values needs a current context.
// Variables that one Eval declares remain visible to the next in the same test.
class V8ValueTest : public ::testing::Test {
 protected:
  void SetUp() override {
    context_ = new V8ContextImpl(V8ContextCore::Create(nullptr, nullptr));
    ASSERT_TRUE(context_->Enter());
  }
  // Balances the Enter in SetUp. Without it the next test would start inside this one's context,
  // and the nesting tests below would see the wrong outermost context.
  void TearDown() override { context_->Exit(); }

  // A failure is recorded but does not stop the test, and the returned handle is then whatever
  // Eval left in result. Callers use it directly, so they pass code that is expected to succeed.
  CefRefPtr<CefV8Value> Eval(const std::string& code) {
    CefRefPtr<CefV8Value> result;
    CefRefPtr<CefV8Exception> exception;
    bool ok = context_->Eval(code, result, exception);
    EXPECT_TRUE(ok) << code << ": " << (exception ? exception->GetMessage().ToString() : "");
    return result;
  }

  CefRefPtr<CefV8Context> context_;
};

// One row of the table: a script expression and the answer expected from each Is method. The flags
// are filled by position, so a new one has to be added in the same place in all rows.
struct Classification {
  const char* code;
  bool is_null, is_bool, is_int, is_uint, is_double, is_string, is_object, is_array,
      is_function;
};

// The three number kinds exclude each other. Integers from -2147483648 to 2147483647 are int,
// those from 2147483648 to 4294967295 are uint, and 4294967296 is already double. Negative zero is
// double too, as an integer cannot hold its sign. Arrays and functions count as objects as well.
TEST_F(V8ValueTest, ClassifiesScriptValuesAsTheEngineDoes) {
  const Classification cases[] = {
      {"null", true, false, false, false, false, false, false, false, false},
      {"true", false, true, false, false, false, false, false, false, false},
      {"7", false, false, true, false, false, false, false, false, false},
      {"-2147483648", false, false, true, false, false, false, false, false, false},
      {"2147483648", false, false, false, true, false, false, false, false, false},
      {"4294967295", false, false, false, true, false, false, false, false, false},
      {"4294967296", false, false, false, false, true, false, false, false, false},
      {"2.5", false, false, false, false, true, false, false, false, false},
      {"-0", false, false, false, false, true, false, false, false, false},
      {"NaN", false, false, false, false, true, false, false, false, false},
      {"'x'", false, false, false, false, false, true, false, false, false},
      {"({a: 1})", false, false, false, false, false, false, true, false, false},
      {"[1, [2]]", false, false, false, false, false, false, true, true, false},
      {"(function f() {})", false, false, false, false, false, false, true, false, true},
      {"undefined", false, false, false, false, false, false, false, false, false},
  };
  for (const auto& c : cases) {
    CefRefPtr<CefV8Value> v = Eval(c.code);
    // Stops at a null handle, because the checks that follow dereference it.
    ASSERT_TRUE(v) << c.code;
    EXPECT_EQ(v->IsNull(), c.is_null) << c.code;
    EXPECT_EQ(v->IsBool(), c.is_bool) << c.code;
    EXPECT_EQ(v->IsInt(), c.is_int) << c.code;
    EXPECT_EQ(v->IsUInt(), c.is_uint) << c.code;
    EXPECT_EQ(v->IsDouble(), c.is_double) << c.code;
    EXPECT_EQ(v->IsString(), c.is_string) << c.code;
    EXPECT_EQ(v->IsObject(), c.is_object) << c.code;
    EXPECT_EQ(v->IsArray(), c.is_array) << c.code;
    EXPECT_EQ(v->IsFunction(), c.is_function) << c.code;
  }
  // The undefined row expects false everywhere, so the positive answer is checked separately.
  EXPECT_TRUE(Eval("undefined")->IsUndefined());
}

TEST_F(V8ValueTest, GettersGiveTheirDefaultsForOtherKinds) {
  // A uint read as int keeps its 32 bits: 4294967295 - 4294967296 = -1, and 2147483648 becomes
  // -2147483648. That value is written as a subtraction because 2147483648 does not fit an int
  // literal.
  EXPECT_EQ(Eval("4294967295")->GetIntValue(), -1);
  EXPECT_EQ(Eval("2147483648")->GetIntValue(), -2147483647 - 1);
  EXPECT_EQ(Eval("4294967295")->GetUIntValue(), 4294967295u);
  // A double is not truncated to 2: the int getter gives its default for it. The other direction,
  // int to double, does convert.
  EXPECT_EQ(Eval("2.5")->GetIntValue(), 0);
  EXPECT_EQ(Eval("7")->GetDoubleValue(), 7.0);
  // The sign bit is tested because -0.0 and 0.0 compare equal.
  EXPECT_TRUE(std::signbit(Eval("-0")->GetDoubleValue()));
  // Getters do not convert as script would: the string '7' is not 7, the number 1 is not true, and
  // 5 does not become text.
  EXPECT_EQ(Eval("'7'")->GetIntValue(), 0);
  EXPECT_FALSE(Eval("1")->GetBoolValue());
  EXPECT_EQ(Eval("5")->GetStringValue().ToString(), "");
  EXPECT_EQ(Eval("null")->GetArrayLength(), 0);
}

// The kind comes from the Create method, not from the number. CreateDouble(2.0) stays double and
// CreateUInt(3) stays uint, although a script's own 7 is classified as int.
TEST_F(V8ValueTest, CreatedValuesKeepTheirKindAndReachScripts) {
  CefRefPtr<CefV8Value> global = context_->GetGlobal();
  EXPECT_TRUE(CefV8Value::CreateInt(5)->IsInt());
  EXPECT_TRUE(CefV8Value::CreateDouble(2.0)->IsDouble());
  EXPECT_FALSE(CefV8Value::CreateDouble(2.0)->IsInt());
  EXPECT_TRUE(CefV8Value::CreateUInt(3)->IsUInt());
  EXPECT_TRUE(CefV8Value::CreateNull()->IsNull());
  EXPECT_TRUE(CefV8Value::CreateBool(true)->GetBoolValue());

  // U+1F600 is a surrogate pair in UTF-16: three code units with the "a".
  CefString text(u"a\U0001F600");
  global->SetValue("text", CefV8Value::CreateString(text), V8_PROPERTY_ATTRIBUTE_NONE);
  EXPECT_EQ(Eval("text.length")->GetIntValue(), 3);
  // The code point comes back whole only if both halves of the pair arrived in order.
  EXPECT_EQ(Eval("text.codePointAt(1)")->GetIntValue(), 0x1F600);
  // The same in the other direction: a character outside the 16-bit range leaves the script as one
  // four-byte UTF-8 sequence.
  EXPECT_EQ(Eval("'b\\u{1F601}'")->GetStringValue().ToString(), "b\xF0\x9F\x98\x81");

  CefRefPtr<CefV8Value> array = CefV8Value::CreateArray(2);
  EXPECT_EQ(array->GetArrayLength(), 2);
  CefRefPtr<CefV8Value> inner = CefV8Value::CreateArray(0);
  // The array was created with length 0, so writing index 0 has to extend it.
  inner->SetValue(0, CefV8Value::CreateInt(9));
  // Index 0 of the outer array is left unset, and JSON.stringify writes such a slot as null.
  array->SetValue(1, inner);
  global->SetValue("nested", array, V8_PROPERTY_ATTRIBUTE_NONE);
  EXPECT_EQ(Eval("JSON.stringify(nested)")->GetStringValue().ToString(), "[null,[9]]");
  EXPECT_FALSE(CefV8Value::CreateObject(nullptr, nullptr)->IsArray());
}

TEST_F(V8ValueTest, ReadOnlyPropertiesCannotBeAssignedByThePage) {
  CefRefPtr<CefV8Value> object = CefV8Value::CreateObject(nullptr, nullptr);
  CefRefPtr<CefV8Value> child = CefV8Value::CreateObject(nullptr, nullptr);
  // Read-only has to be set on both levels: the attribute on "a" stops the page from replacing the
  // child object, but not from changing what is inside it.
  child->SetValue("b", CefV8Value::CreateInt(2), V8_PROPERTY_ATTRIBUTE_READONLY);
  object->SetValue("a", child, V8_PROPERTY_ATTRIBUTE_READONLY);
  object->SetValue("w", CefV8Value::CreateInt(1), V8_PROPERTY_ATTRIBUTE_NONE);
  context_->GetGlobal()->SetValue("o", object, V8_PROPERTY_ATTRIBUTE_NONE);
  // This is sloppy code, so assigning to a read-only property is ignored without an exception and
  // the script reaches its last expression. Only o.w takes the new value.
  EXPECT_EQ(Eval("o.a = 5; o.a.b = 6; o.w = 7; [typeof o.a, o.a.b, o.w].join()")
                ->GetStringValue()
                .ToString(),
            "object,2,7");
  // A read-only property remains enumerable, so the page can still list it.
  EXPECT_EQ(Eval("Object.keys(o).join()")->GetStringValue().ToString(), "a,w");
}

// Names that an object inherits are still set as its own read-only properties, and a
// "__proto__" key is a property, never a new prototype.
TEST_F(V8ValueTest, ReadOnlyPropertiesWithInheritedNames) {
  CefRefPtr<CefV8Value> object = CefV8Value::CreateObject(nullptr, nullptr);
  // Plain assignment would not do for these keys: "__proto__" would reach the setter on
  // Object.prototype and create no property. They have to be defined on the object itself.
  for (const char* key : {"toString", "constructor", "__proto__"}) {
    EXPECT_TRUE(object->SetValue(key, CefV8Value::CreateString(key),
                                 V8_PROPERTY_ATTRIBUTE_READONLY))
        << key;
  }
  context_->GetGlobal()->SetValue("o", object, V8_PROPERTY_ATTRIBUTE_NONE);
  // The descriptor is read for '__proto__' to show that the value is the object's own. The
  // prototype is compared as well, and three keys mean that all three names were added as
  // enumerable properties.
  EXPECT_EQ(Eval("o.toString = 1; o.constructor = 2; o.__proto__ = 3;"
                 "[Object.getPrototypeOf(o) === Object.prototype, o.toString, o.constructor,"
                 " Object.getOwnPropertyDescriptor(o, '__proto__').value,"
                 " Object.keys(o).length].join()")
                ->GetStringValue()
                .ToString(),
            "true,toString,constructor,__proto__,3");

  // On a frozen object both changing an existing property and adding a new one must be reported as
  // false, and the old value stays.
  CefRefPtr<CefV8Value> frozen = Eval("Object.freeze({a: 1})");
  EXPECT_FALSE(frozen->SetValue("a", CefV8Value::CreateInt(2), V8_PROPERTY_ATTRIBUTE_NONE));
  EXPECT_FALSE(frozen->SetValue("b", CefV8Value::CreateInt(2), V8_PROPERTY_ATTRIBUTE_NONE));
  EXPECT_EQ(frozen->GetValue("a")->GetIntValue(), 1);

  // What the page added to Object.prototype does not reach the property's definition.
  Eval("Object.defineProperty(Object.prototype, 'get', {value: function() {}, configurable: true})");
  CefRefPtr<CefV8Value> plain = CefV8Value::CreateObject(nullptr, nullptr);
  EXPECT_TRUE(plain->SetValue("k", CefV8Value::CreateInt(4), V8_PROPERTY_ATTRIBUTE_NONE));
  EXPECT_EQ(plain->GetValue("k")->GetIntValue(), 4);
  // Possible because the property was defined as configurable.
  Eval("delete Object.prototype.get");
}

TEST_F(V8ValueTest, KeysAreOwnEnumerableInScriptOrder) {
  // Script order puts integer keys first and then the strings as they were added: 2 was set after
  // z but is listed before it. The inherited and the non-enumerable property are left out of the
  // keys.
  CefRefPtr<CefV8Value> object = Eval(
      "var p = {inherited: 1}; var o = Object.create(p); o.z = 1; o[2] = 2; o.a = 3;"
      "Object.defineProperty(o, 'hidden', {value: 4, enumerable: false}); o");
  std::vector<CefString> keys;
  ASSERT_TRUE(object->GetKeys(keys));
  std::vector<std::string> names;
  for (const auto& key : keys) names.push_back(key.ToString());
  EXPECT_EQ(names, (std::vector<std::string>{"2", "z", "a"}));

  // HasValue looks wider than GetKeys: it also finds properties from the prototype and hidden
  // ones.
  EXPECT_TRUE(object->HasValue("inherited"));
  EXPECT_TRUE(object->HasValue("hidden"));
  EXPECT_TRUE(object->HasValue(2));
  EXPECT_FALSE(object->HasValue("missing"));
  // A missing property gives a handle that holds undefined. A null handle is reserved for a value
  // that cannot have properties, such as the number at the end of this test.
  CefRefPtr<CefV8Value> missing = object->GetValue("missing");
  ASSERT_TRUE(missing);
  EXPECT_TRUE(missing->IsUndefined());
  EXPECT_FALSE(missing->IsNull());
  EXPECT_EQ(object->GetValue(2)->GetIntValue(), 2);
  EXPECT_FALSE(Eval("5")->GetValue("a"));
}

TEST_F(V8ValueTest, ExecuteFunctionCatchesAndIgnoresNonFunctions) {
  CefRefPtr<CefV8Value> thrower = Eval("(function() { throw new Error('boom'); })");
  // An exception does not leave the call. The result is a null handle, and the exception is kept
  // on the function's handle.
  EXPECT_FALSE(thrower->ExecuteFunction(nullptr, {}));
  ASSERT_TRUE(thrower->HasException());
  EXPECT_EQ(thrower->GetException()->GetMessage().ToString(), "Uncaught Error: boom");

  // Calling something that is not a function also gives a null handle.
  EXPECT_FALSE(Eval("({})")->ExecuteFunction(nullptr, {}));

  CefRefPtr<CefV8Value> add = Eval("(function(a, b) { return this === undefined ? a + b : -1; })");
  CefRefPtr<CefV8Value> sum =
      add->ExecuteFunction(nullptr, {CefV8Value::CreateInt(2), CefV8Value::CreateInt(3)});
  ASSERT_TRUE(sum);
  // A null receiver is the global object in sloppy code, which the page sees as `this`.
  EXPECT_EQ(sum->GetIntValue(), -1);
  // The same call in strict code, where a null receiver has to arrive as undefined: 2 + 3 = 5,
  // while any other receiver would give -1.
  CefRefPtr<CefV8Value> strict_add =
      Eval("(function(a, b) { 'use strict'; return this === undefined ? a + b : -1; })");
  EXPECT_EQ(strict_add->ExecuteFunction(nullptr, {CefV8Value::CreateInt(2),
                                                   CefV8Value::CreateInt(3)})
                ->GetIntValue(),
            5);
  CefRefPtr<CefV8Value> receiver = Eval("({base: 10})");
  // A given receiver becomes `this`: 10 + 1 = 11.
  EXPECT_EQ(Eval("(function(a) { 'use strict'; return this.base + a; })")
                ->ExecuteFunction(receiver, {CefV8Value::CreateInt(1)})
                ->GetIntValue(),
            11);
  // The page replacing Reflect.apply changes nothing.
  Eval("Reflect.apply = function() { return -2; }");
  // If the call went through the page's Reflect.apply, the result would be -2 instead of 1 + 1 =
  // 2.
  EXPECT_EQ(strict_add->ExecuteFunction(nullptr, {CefV8Value::CreateInt(1),
                                                   CefV8Value::CreateInt(1)})
                ->GetIntValue(),
            2);
}

TEST_F(V8ValueTest, HandlerResultsExceptionsAndReentrantCalls) {
  CefRefPtr<RecordingHandler> handler = new RecordingHandler();
  CefRefPtr<CefV8Value> global = context_->GetGlobal();
  // The function taken back from the script must lead to the same handler object, which the
  // pointer comparison below checks.
  global->SetValue("native", CefV8Value::CreateFunction("native", handler.get()),
                   V8_PROPERTY_ATTRIBUTE_NONE);
  EXPECT_TRUE(Eval("native")->IsFunction());
  EXPECT_EQ(Eval("native")->GetFunctionName().ToString(), "native");
  EXPECT_EQ(Eval("native")->GetFunctionHandler().get(), handler.get());

  // Setting the exception text makes the call throw a real Error in the page, even though the
  // handler returns true.
  handler->on_call = [](const CefV8ValueList&, CefRefPtr<CefV8Value>&, CefString& exception) {
    exception = "bad call";
    return true;
  };
  EXPECT_EQ(Eval("try { native(); 'no' } catch (e) { (e instanceof Error) + ':' + e.message }")
                ->GetStringValue()
                .ToString(),
            "true:bad call");

  // Returning false means not handled: the page gets undefined and the 42 is dropped.
  handler->on_call = [](const CefV8ValueList&, CefRefPtr<CefV8Value>& retval, CefString&) {
    retval = CefV8Value::CreateInt(42);
    return false;
  };
  EXPECT_TRUE(Eval("native()")->IsUndefined());

  // The handler calls back into the page while the page's call is still running.
  CefRefPtr<CefV8Value> callback = Eval("var seen = []; (function(x) { seen.push(x); return x * 2; })");
  handler->on_call = [callback](const CefV8ValueList& arguments, CefRefPtr<CefV8Value>& retval,
                                CefString&) {
    retval = callback->ExecuteFunction(nullptr, {arguments[0]});
    return true;
  };
  // The left side runs first: native(21) passes 21 to the callback, which records it and returns
  // 42. By then seen has one entry, so the sum is 43.
  EXPECT_EQ(Eval("native(21) + seen.length")->GetIntValue(), 43);
  // The handler passes on just the first argument, giving 1 * 2 = 2, but it did receive both, as
  // the size check shows.
  EXPECT_EQ(Eval("native.apply(null, [1, 2])")->GetIntValue(), 2);
  EXPECT_EQ(handler->last_arguments.size(), 2u);
}

TEST_F(V8ValueTest, PromiseJobsRunBeforeTheOutermostCallReturns) {
  CefRefPtr<RecordingHandler> handler = new RecordingHandler();
  // The property and the function have different names here. The handler is told the name given to
  // CreateFunction, so "later" is recorded.
  context_->GetGlobal()->SetValue("native", CefV8Value::CreateFunction("later", handler.get()),
                                  V8_PROPERTY_ATTRIBUTE_NONE);
  CefRefPtr<CefV8Value> f = Eval("(function() { Promise.resolve().then(function() { native(); }); })");
  // The function merely queues the promise job. No other call into the context follows, so the job
  // must have run by the time ExecuteFunction returns.
  f->ExecuteFunction(nullptr, {});
  EXPECT_EQ(handler->names, (std::vector<std::string>{"later"}));
}

// Does not use the fixture, because the test has to release the context itself and go on using the
// handles it left behind.
TEST(V8ContextLifetimeTest, HandlesStaySafeAfterTheirContextIsReleased) {
  CefRefPtr<V8ContextCore> core = V8ContextCore::Create(nullptr, nullptr);
  CefRefPtr<CefV8Context> context = new V8ContextImpl(core);
  CefRefPtr<CefV8Value> object;
  CefRefPtr<CefV8Value> function;
  {
    ASSERT_TRUE(context->Enter());
    CefRefPtr<CefV8Exception> exception;
    // The two values are made while the context is entered and live on outside this block.
    ASSERT_TRUE(context->Eval("({a: 1})", object, exception));
    ASSERT_TRUE(context->Eval("(function() { return 1; })", function, exception));
    EXPECT_TRUE(CefV8Context::GetCurrentContext()->IsSame(context));
    context->Exit();
  }
  EXPECT_FALSE(CefV8Context::InContext());
  // Marks the context as released while handles to it still exist, then drops the test's own
  // reference.
  core->MarkReleased();
  core = nullptr;
  EXPECT_FALSE(context->IsValid());
  EXPECT_FALSE(context->Enter());
  // From here on the old handles answer with false or a null handle, even for questions they could
  // answer before, such as IsObject.
  EXPECT_FALSE(object->IsValid());
  EXPECT_FALSE(object->IsObject());
  EXPECT_FALSE(object->GetValue("a"));
  EXPECT_FALSE(function->ExecuteFunction(nullptr, {}));
  // The context's handle goes first, so the value handles are also destroyed without it.
  context = nullptr;
  object = nullptr;
  function = nullptr;
}

TEST(V8ContextLifetimeTest, EnterAndExitNest) {
  CefRefPtr<CefV8Context> first = new V8ContextImpl(V8ContextCore::Create(nullptr, nullptr));
  CefRefPtr<CefV8Context> second = new V8ContextImpl(V8ContextCore::Create(nullptr, nullptr));
  ASSERT_TRUE(first->Enter());
  ASSERT_TRUE(second->Enter());
  // With two contexts entered, the current one is the innermost and the entered one is the
  // outermost.
  EXPECT_TRUE(CefV8Context::GetCurrentContext()->IsSame(second));
  EXPECT_TRUE(CefV8Context::GetEnteredContext()->IsSame(first));
  // Leaving out of order is refused and changes nothing: second is still on top, so its own Exit
  // succeeds next.
  EXPECT_FALSE(first->Exit());
  EXPECT_TRUE(second->Exit());
  EXPECT_TRUE(CefV8Context::GetCurrentContext()->IsSame(first));
  EXPECT_FALSE(CefV8Context::GetCurrentContext()->IsSame(second));
  EXPECT_TRUE(first->Exit());
  EXPECT_FALSE(CefV8Context::GetCurrentContext());
  // With no context entered there is nothing for a value to belong to, so even a plain integer
  // comes back as a null handle.
  EXPECT_FALSE(CefV8Value::CreateInt(1));
}

}  // namespace
