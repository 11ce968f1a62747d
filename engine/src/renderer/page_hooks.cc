/*
 * Exposes a PageContext to script as an object of native functions. Each hook locks the page,
 * converts its arguments and forwards them to a page method; most return undefined, while
 * historyLength and resolve hand back an answer. The object's private slot owns a heap-allocated
 * weak_ptr, which Create allocates, PageOf reads on each call and Finalize deletes.
 */
#include "src/renderer/page_hooks.h"

#include <cmath>
#include <string>

#include "src/renderer/page_context.h"
#include "src/renderer/script_string.h"

namespace cefengine {

namespace {

// The returned shared_ptr keeps the page alive for the whole hook, even if the call makes its
// owner drop it.
std::shared_ptr<PageContext> PageOf(JSObjectRef hooks) {
  auto* page = static_cast<std::weak_ptr<PageContext>*>(JSObjectGetPrivate(hooks));
  return page ? page->lock() : nullptr;
}

std::string StringArgument(JSContextRef ctx, size_t count, const JSValueRef arguments[],
                           size_t index) {
  return index < count ? ScriptValueToUTF8(ctx, arguments[index]) : std::string();
}

// Missing arguments, NaN, infinities and failed conversions all become 0, so callers can cast
// without meeting a non-finite value. A large finite number passes through: a delay of 3e9 comes
// back unchanged and SetTimer then turns it into 0.
double NumberArgument(JSContextRef ctx, size_t count, const JSValueRef arguments[],
                      size_t index) {
  if (index >= count) return 0;
  double number = JSValueToNumber(ctx, arguments[index], nullptr);
  return std::isfinite(number) ? number : 0;
}

int IntArgument(JSContextRef ctx, size_t count, const JSValueRef arguments[], size_t index) {
  double number = NumberArgument(ctx, count, arguments, index);
  // Clamps first, because casting a double outside the int range is undefined. So 3e9 gives
  // 2147483647, and -2.7 is truncated to -2.
  if (number > 2147483647.0) return 2147483647;
  if (number < -2147483648.0) return -2147483647 - 1;
  return static_cast<int>(number);
}

// Defines one JavaScriptCore callback. The body can use page, ctx, count, arguments and the two
// converters; the void casts silence warnings in hooks that use neither. Commas in a body must sit
// inside parentheses, or the preprocessor would split it into extra macro arguments.
#define PAGE_HOOK(Name, body)                                                              \
  JSValueRef Name(JSContextRef ctx, JSObjectRef, JSObjectRef hooks, size_t count,          \
                  const JSValueRef arguments[], JSValueRef*) {                             \
    std::shared_ptr<PageContext> page = PageOf(hooks);                                     \
    if (!page) return JSValueMakeUndefined(ctx);                                           \
    auto text = [&](size_t i) { return StringArgument(ctx, count, arguments, i); };        \
    auto integer = [&](size_t i) { return IntArgument(ctx, count, arguments, i); };        \
    (void)text;                                                                            \
    (void)integer;                                                                         \
    body                                                                                   \
  }

// The argument positions in these hooks are a contract with the script side; a missing argument
// reads as an empty string or 0.
PAGE_HOOK(Console, {
  page->OnConsole(text(0), text(1), text(2), integer(3));
  return JSValueMakeUndefined(ctx);
})
// Delays beyond the int32 range wrap to 0 in browsers; pages that pass them expect that.
PAGE_HOOK(SetTimer, {
  double delay = NumberArgument(ctx, count, arguments, 1);
  page->OnSetTimer(integer(0), delay > 2147483647.0 ? 0 : static_cast<int64_t>(delay));
  return JSValueMakeUndefined(ctx);
})
PAGE_HOOK(ClearTimer, {
  page->OnClearTimer(integer(0));
  return JSValueMakeUndefined(ctx);
})
PAGE_HOOK(Navigate, {
  page->OnNavigate(text(0));
  return JSValueMakeUndefined(ctx);
})
PAGE_HOOK(Reload, {
  page->OnReload();
  return JSValueMakeUndefined(ctx);
})
PAGE_HOOK(HistoryGo, {
  page->OnHistoryGo(integer(0));
  return JSValueMakeUndefined(ctx);
})
PAGE_HOOK(HistoryLength, { return JSValueMakeNumber(ctx, page->OnHistoryLength()); })
PAGE_HOOK(Open, {
  page->OnOpen(text(0), text(1));
  return JSValueMakeUndefined(ctx);
})
PAGE_HOOK(Close, {
  page->OnClose();
  return JSValueMakeUndefined(ctx);
})
PAGE_HOOK(SetTitle, {
  page->OnSetTitle(text(0));
  return JSValueMakeUndefined(ctx);
})
PAGE_HOOK(SetUrl, {
  page->OnSetUrl(text(0));
  return JSValueMakeUndefined(ctx);
})
PAGE_HOOK(Fetch, {
  page->OnFetch(integer(0), text(1));
  return JSValueMakeUndefined(ctx);
})
PAGE_HOOK(ReportError, {
  page->OnReportError(count ? arguments[0] : JSValueMakeUndefined(ctx));
  return JSValueMakeUndefined(ctx);
})
PAGE_HOOK(Resolve, { return MakeScriptString(ctx, page->Resolve(text(0))); })

#undef PAGE_HOOK

void Finalize(JSObjectRef hooks) {
  // Runs when the collector discards the object, so it must not call into script. Only the weak
  // reference goes; the page is unaffected.
  delete static_cast<std::weak_ptr<PageContext>*>(JSObjectGetPrivate(hooks));
}

JSClassRef HooksClass() {
  // Built on first use and kept for the life of the process, so all pages share one class.
  static JSClassRef klass = [] {
    // Keeps script from replacing or deleting the hooks.
    constexpr JSPropertyAttributes kFixed =
        kJSPropertyAttributeReadOnly | kJSPropertyAttributeDontDelete;
    // The null entry marks the end of the table for JSClassCreate, so new hooks go before it.
    static const JSStaticFunction functions[] = {
        {"console", Console, kFixed},         {"setTimer", SetTimer, kFixed},
        {"clearTimer", ClearTimer, kFixed},   {"navigate", Navigate, kFixed},
        {"reload", Reload, kFixed},           {"historyGo", HistoryGo, kFixed},
        {"historyLength", HistoryLength, kFixed}, {"open", Open, kFixed},
        {"close", Close, kFixed},             {"setTitle", SetTitle, kFixed},
        {"setUrl", SetUrl, kFixed},           {"fetch", Fetch, kFixed},
        {"reportError", ReportError, kFixed}, {"resolve", Resolve, kFixed},
        {nullptr, nullptr, 0}};
    JSClassDefinition definition = kJSClassDefinitionEmpty;
    definition.className = "PageHooks";
    definition.staticFunctions = functions;
    definition.finalize = Finalize;
    return JSClassCreate(&definition);
  }();
  return klass;
}

}  // namespace

JSObjectRef PageHooks::Create(JSContextRef ctx, std::weak_ptr<PageContext> page) {
  // Ownership of the new weak_ptr passes to the script object, and Finalize frees it.
  return JSObjectMake(ctx, HooksClass(), new std::weak_ptr<PageContext>(std::move(page)));
}

}  // namespace cefengine
