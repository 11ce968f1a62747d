/*
 * Runs one document: builds its script context, installs the page runtime, runs the extensions and
 * the document's scripts, then signals that loading is done. Start drives that path; a script with
 * a source suspends it, and the answer resumes it through RunNextScript. Script calls arrive at
 * the On... methods and go on to the host, the navigator or the timers, while timer ticks and
 * fetch answers return to script through CallEntryPoint. Callbacks that may outlive the page hold
 * weak pointers, and alive() stops script work after Release. The object must be owned by a
 * shared_ptr before Start, which relies on weak_from_this.
 */
#include "src/renderer/page_context.h"

#include "include/base/cef_logging.h"
#include "include/wrapper/cef_closure_task.h"
#include "include/wrapper/cef_helpers.h"
#include "src/base/url_parser.h"
#include "src/renderer/page_builtins.h"
#include "src/renderer/page_hooks.h"
#include "src/renderer/page_url.h"
#include "src/renderer/script_extensions.h"
#include "src/renderer/script_string.h"
#include "src/renderer/v8_context_impl.h"
#include "src/renderer/v8_context_stack.h"
#include "src/renderer/v8_exception_impl.h"
#include "src/renderer/v8_stack_trace_impl.h"

namespace cefengine {

namespace {

constexpr int kStackFrameLimit = 10;

// A document served without a type is treated as HTML; the substring test also accepts
// "application/xhtml+xml" and types that carry a charset parameter.
bool IsHtml(const std::string& mime_type) {
  return mime_type.empty() || mime_type.find("html") != std::string::npos;
}

// As browsers write it in their messages: "null" for a document without an origin.
std::string DisplayedOrigin(const std::string& url) {
  std::string origin = UrlOrigin(url);
  return origin.empty() ? "null" : origin;
}

}  // namespace

// Only stores its inputs: weak_from_this yields nothing usable inside a constructor, so the
// context waits for Start. url_ begins as the document's address but can change later through
// OnSetUrl.
PageContext::PageContext(PageHost* host, Navigator* navigator, CefRefPtr<CefBrowser> browser,
                         const PageDocument& document)
    : host_(host),
      navigator_(navigator),
      browser_(browser),
      document_(document),
      url_(document.url) {}

// Covers a page dropped without Release. Release nulls entry_points_, so the value is never
// unprotected twice.
PageContext::~PageContext() {
  if (timers_) timers_->Stop();
  if (entry_points_ && core_) JSValueUnprotect(core_->context(), entry_points_);
}

int PageContext::browser_id() const { return browser_ ? browser_->GetIdentifier() : 0; }

CefRefPtr<CefV8Context> PageContext::Context() const { return new V8ContextImpl(core_); }

void PageContext::Start() {
  CEF_REQUIRE_RENDERER_THREAD();
  CefRefPtr<CefFrame> frame = browser_ ? browser_->GetMainFrame() : nullptr;
  core_ = V8ContextCore::Create(browser_, frame);
  // The timers belong to the page, so a strong pointer kept in their callback would keep both
  // alive for good.
  std::weak_ptr<PageContext> weak = weak_from_this();
  timers_ = PageTimers::Create([weak](int id) {
    auto page = weak.lock();
    if (!page || !page->alive()) return;
    page->CallEntryPoint("fireTimer", {JSValueMakeNumber(page->core_->context(), id)});
  });

  PageHtml html;
  // Other types keep the empty PageHtml: they still get a context and the load events, but no
  // title and no scripts.
  if (IsHtml(document_.mime_type)) html = PageHtml::Parse(document_.body);
  scripts_ = html.scripts;

  // The order matters: extensions and OnContextCreated find the page globals in place, and
  // whatever the handler adds is there before the first page script runs.
  InstallBuiltins(html.title.value_or(""));
  ScriptExtensions::RunIn(core_);
  if (CefRefPtr<CefRenderProcessHandler> handler = host_->GetHandler()) {
    handler->OnContextCreated(browser_, frame, Context());
  }
  // Code called above may have released this page, and then neither the title nor the scripts may
  // follow.
  if (!alive()) return;
  // An empty title element is still reported, because the optional is set; a document without one
  // reports nothing here.
  if (html.title) host_->TitleChanged(browser_id(), *html.title);
  RunNextScript();
}

CefRefPtr<CefV8Context> PageContext::GetContext() const {
  return alive() ? Context() : nullptr;
}

void PageContext::ExecuteScript(const std::string& code, const std::string& source, int line) {
  CEF_REQUIRE_RENDERER_THREAD();
  if (alive()) RunScript(code, source.empty() ? url_ : source, line);
}

// Evaluates the runtime script to get a factory function, then calls it with the hooks, the
// address and the title; the object it returns holds the entry points. On failure entry_points_
// stays null and CallEntryPoint returns at once, so page scripts still run but get no timer, fetch
// or load events.
void PageContext::InstallBuiltins(const std::string& title) {
  JSGlobalContextRef ctx = core_->context();
  ScopedCurrentContext current(core_);
  ScriptString script(kPageBuiltinsScript);
  ScriptString source("engine:page-runtime");
  JSValueRef exception = nullptr;
  JSValueRef factory = JSEvaluateScript(ctx, script.get(), nullptr, source.get(), 1, &exception);
  if (exception || !factory || !JSValueIsObject(ctx, factory)) {
    LOG(ERROR) << "The page runtime failed to start: " << ScriptValueToUTF8(ctx, exception);
    return;
  }
  // The hooks get a weak pointer because the garbage collector decides how long they live, and
  // they must not prolong the page.
  JSValueRef arguments[] = {PageHooks::Create(ctx, weak_from_this()), MakeScriptString(ctx, url_),
                            MakeScriptString(ctx, title)};
  JSValueRef entry_points =
      JSObjectCallAsFunction(ctx, JSValueToObject(ctx, factory, nullptr), nullptr, 3, arguments,
                             &exception);
  if (exception || !entry_points || !JSValueIsObject(ctx, entry_points)) {
    LOG(ERROR) << "The page runtime failed to start: " << ScriptValueToUTF8(ctx, exception);
    return;
  }
  entry_points_ = JSValueToObject(ctx, entry_points, nullptr);
  // The collector does not look into C++ members, so without this the object could be collected
  // while still in use. Release or the destructor undoes it.
  JSValueProtect(ctx, entry_points_);
}

// Scripts run in document order; a script with a source waits for its answer, and the ones
// after it wait with it.
void PageContext::RunNextScript() {
  // Any script may release the page, hence the check on each pass.
  while (alive() && next_script_ < scripts_.size()) {
    // The index moves on before the script runs, so a resumed call starts at the next one. With
    // inline, external, inline: the first runs, the second is fetched and the loop returns with
    // next_script_ at 2; its answer runs the second script, then the call to RunNextScript runs
    // the third and finishes loading.
    const PageScript& script = scripts_[next_script_++];
    if (script.src.empty()) {
      RunScript(script.code, url_, script.line);
      continue;
    }
    std::string script_url = Resolve(script.src);
    std::weak_ptr<PageContext> weak = weak_from_this();
    host_->Fetch(browser_id(), script_url, url_,
                 [weak, script_url](const PageFetchResult& result) {
                   auto page = weak.lock();
                   if (!page || !page->alive()) return;
                   // A completed transfer with status 404 counts as a failure too. A failed script
                   // is only logged; the ones after it still run.
                   if (result.error_code == 0 && result.http_status < 400) {
                     page->RunScript(result.body, script_url, 1);
                   } else {
                     page->OnConsole("error", "Failed to load script " + script_url, page->url_,
                                     0);
                   }
                   page->RunNextScript();
                 });
    return;
  }
  if (alive()) FinishLoading();
}

void PageContext::RunScript(const std::string& code, const std::string& source, int line) {
  ScopedCurrentContext current(core_);
  ScriptString script(code);
  ScriptString source_url(source);
  JSValueRef exception = nullptr;
  JSEvaluateScript(core_->context(), script.get(), nullptr, source_url.get(), line, &exception);
  if (exception) ReportException(exception);
}

// Both events go through CallEntryPoint, which checks alive() itself, so a page released by the
// first gets no second. The status reported is the document's own, whatever its scripts' fetches
// returned.
void PageContext::FinishLoading() {
  CallEntryPoint("contentLoaded", {});
  CallEntryPoint("loaded", {});
  if (alive()) host_->LoadFinished(browser_id(), document_.http_status);
}

// Looks the function up by name on each call; a missing entry point is skipped silently.
void PageContext::CallEntryPoint(const char* name, std::vector<JSValueRef> arguments) {
  if (!alive() || !entry_points_) return;
  JSGlobalContextRef ctx = core_->context();
  ScopedCurrentContext current(core_);
  JSValueRef function = GetScriptProperty(ctx, entry_points_, name);
  if (!JSValueIsObject(ctx, function)) return;
  JSValueRef exception = nullptr;
  JSObjectCallAsFunction(ctx, JSValueToObject(ctx, function, nullptr), nullptr, arguments.size(),
                         arguments.data(), &exception);
  if (exception) ReportException(exception);
}

// Reports to the console first and then to the handler, which also gets the stack, cut to
// kStackFrameLimit frames.
void PageContext::ReportException(JSValueRef exception) {
  CefRefPtr<V8ExceptionImpl> details = V8ExceptionImpl::FromThrown(core_->context(), exception);
  std::string source = details->GetScriptResourceName().ToString();
  host_->ConsoleMessage(browser_id(), details->GetMessage().ToString(), source,
                        details->GetLineNumber());
  if (CefRefPtr<CefRenderProcessHandler> handler = host_->GetHandler()) {
    handler->OnUncaughtException(browser_, core_->frame(), Context(), details.get(),
                                 V8StackTraceImpl::FromStackText(details->stack().str(),
                                                                 kStackFrameLimit));
  }
}

void PageContext::Release() {
  CEF_REQUIRE_RENDERER_THREAD();
  if (released_ || !core_) return;
  // Set before the handler is called, so a nested Release returns at once. alive() looks at the
  // core instead and stays true until MarkReleased, which lets the handler still use the context
  // and its entry points.
  released_ = true;
  timers_->Stop();
  if (CefRefPtr<CefRenderProcessHandler> handler = host_->GetHandler()) {
    handler->OnContextReleased(browser_, core_->frame(), Context());
  }
  if (entry_points_) {
    JSValueUnprotect(core_->context(), entry_points_);
    entry_points_ = nullptr;
  }
  // Last, because from here on alive() is false and GetContext returns null.
  core_->MarkReleased();
}

std::string PageContext::Resolve(const std::string& reference) const {
  return PageUrl::Resolve(url_, reference);
}

// The browser process logs console messages unless its display handler keeps them.
void PageContext::OnConsole(const std::string& /*level*/, const std::string& text,
                            const std::string& source, int line) {
  host_->ConsoleMessage(browser_id(), text, source.empty() ? url_ : source, line);
}

// Start creates the timers before the hooks object, so no hook can arrive while timers_ is null.
void PageContext::OnSetTimer(int id, int64_t delay_ms) { timers_->Set(id, delay_ms); }

void PageContext::OnClearTimer(int id) { timers_->Clear(id); }

void PageContext::OnNavigate(const std::string& url) {
  navigator_->RequestNavigation(url, NAVIGATION_OTHER);
}

void PageContext::OnReload() { navigator_->RequestNavigation(url_, NAVIGATION_RELOAD); }

void PageContext::OnHistoryGo(int delta) { navigator_->HistoryGo(delta); }

int PageContext::OnHistoryLength() { return navigator_->HistoryLength(); }

void PageContext::OnOpen(const std::string& url, const std::string& name) {
  host_->OpenPopup(browser_id(), url, name);
}

void PageContext::OnClose() { host_->CloseBrowser(browser_id()); }

void PageContext::OnSetTitle(const std::string& title) {
  host_->TitleChanged(browser_id(), title);
}

void PageContext::OnSetUrl(const std::string& url) {
  // Later reference resolution, origin checks, referrers and reloads all use the new address.
  url_ = url;
  navigator_->SameDocumentUrlChanged(url);
}

void PageContext::RefuseRead(int request_id, const std::string& url) {
  OnConsole("error",
            "XMLHttpRequest cannot load " + url + ". Origin " + DisplayedOrigin(url_) +
                " is not allowed to read it.",
            url_, 0);
  std::weak_ptr<PageContext> weak = weak_from_this();
  PageFetchResult refused;
  refused.error_code = -10;  // access denied
  // Failures arrive later as answers do, never inside send().
  CefPostTask(TID_RENDERER, [weak, request_id, refused] {
    if (auto page = weak.lock()) page->FetchDone(request_id, refused);
  });
}

bool PageContext::MayRead(const std::string& target_url) const {
  std::string source_origin = UrlOrigin(url_);
  // Two addresses without an origin both give an empty string and would compare equal, so an empty
  // origin never counts as a match and the host decides.
  if (!source_origin.empty() && source_origin == UrlOrigin(target_url)) return true;
  return host_->IsCrossOriginAllowed(source_origin, target_url);
}

// Checks the origin rules twice: on the requested address before anything is sent, and on the
// final address once the answer is in.
void PageContext::OnFetch(int request_id, const std::string& url) {
  std::weak_ptr<PageContext> weak = weak_from_this();
  if (!MayRead(url)) {
    RefuseRead(request_id, url);
    return;
  }
  host_->Fetch(browser_id(), url, url_, [weak, request_id](const PageFetchResult& result) {
    auto page = weak.lock();
    if (!page) return;
    // A redirect may have led where the page may not read.
    if (result.error_code == 0 && !result.url.empty() && !page->MayRead(result.url)) {
      page->RefuseRead(request_id, result.url);
      return;
    }
    page->FetchDone(request_id, result);
  });
}

void PageContext::FetchDone(int request_id, const PageFetchResult& result) {
  if (!alive()) return;
  JSContextRef ctx = core_->context();
  // The order must match the script side's fetchDone. The failed flag reflects transport errors
  // only: a 404 arrives as failed = false with status 404.
  CallEntryPoint("fetchDone", {JSValueMakeNumber(ctx, request_id),
                               JSValueMakeBoolean(ctx, result.error_code != 0),
                               JSValueMakeNumber(ctx, result.http_status),
                               MakeScriptString(ctx, result.status_text),
                               MakeScriptString(ctx, result.mime_type),
                               MakeScriptString(ctx, result.body)});
}

void PageContext::OnReportError(JSValueRef error) {
  if (alive()) ReportException(error);
}

}  // namespace cefengine
