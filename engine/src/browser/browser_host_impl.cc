/*
 * Runs one browser: it starts the renderer, loads the main document, keeps the history and reports
 * progress to the client's handlers. A navigation goes from Navigate through NavigateOnUIThread to
 * Commit, which sends the document to the renderer; the renderer's report comes back through
 * OnRendererFrame and ends the load in FinishLoad. load_sequence_ tells the current load from a
 * superseded one, and document_number_ does the same for committed documents. State read from
 * several threads is guarded by lock_, which is released before the handlers called here run, so
 * they may call back into the browser.
 */
#include "src/browser/browser_host_impl.h"

#include "include/base/cef_logging.h"
#include "include/wrapper/cef_closure_task.h"
#include "include/wrapper/cef_helpers.h"
#include "src/browser/browser_process.h"
#include "src/browser/file_dialog_provider.h"
#include "src/browser/headless_window.h"
#include "src/ipc/process_message_impl.h"
#include "src/ipc/wire_frames.h"
#include "src/net/request_impl.h"
#include "src/resources/error_text.h"
#include "src/resources/origin_whitelist.h"

namespace cefengine {

namespace {

// No target in history: a new entry replaces what lies ahead of the current one.
constexpr int kNewHistoryEntry = -1;

// On the UI thread the task runs at once, so its effects are there when the caller goes on; from
// another thread it is only queued and the caller does not wait for it.
void RunOnUI(std::function<void()> task) {
  if (CefCurrentlyOn(TID_UI))
    task();
  else
    CefPostTask(TID_UI, std::move(task));
}

// The switch has no default: kOther and a number outside the enum, such as one cast from a
// renderer frame, both end at TT_EXPLICIT.
cef_transition_type_t TransitionOf(PageNavigationKind kind) {
  switch (kind) {
    case PageNavigationKind::kLink:
      return TT_LINK;
    case PageNavigationKind::kBackForward:
      return static_cast<cef_transition_type_t>(TT_EXPLICIT | TT_FORWARD_BACK_FLAG);
    case PageNavigationKind::kReload:
      return TT_RELOAD;
    case PageNavigationKind::kFormSubmitted:
      return TT_FORM_SUBMIT;
    case PageNavigationKind::kOther:
      break;
  }
  return TT_EXPLICIT;
}

}  // namespace

CefRefPtr<BrowserHostImpl> BrowserHostImpl::Create(const CefWindowInfo& window_info,
                                                   CefRefPtr<CefClient> client,
                                                   const std::string& url,
                                                   const CefBrowserSettings& /*settings*/,
                                                   CefRefPtr<CefRequestContext> request_context) {
  CEF_REQUIRE_UI_THREAD();
  if (!request_context) request_context = CefRequestContext::GetGlobalContext();
  CefRefPtr<BrowserHostImpl> browser =
      new BrowserHostImpl(BrowserProcess::NextBrowserId(), client, request_context);
  browser->window_ = HeadlessWindowRegistry::Open(browser->GetIdentifier(), window_info);
  browser->StartRenderer();
  // The renderer's callbacks look the browser up by its id, so they reach it only from here on.
  // The client is told afterwards, when the browser can already be found.
  BrowserProcess::AddBrowser(browser);
  if (client) {
    if (CefRefPtr<CefLifeSpanHandler> handler = client->GetLifeSpanHandler())
      handler->OnAfterCreated(browser.get());
  }
  // Comes after OnAfterCreated, so the client knows the browser before it gets OnBeforeBrowse or
  // load events for the first address. On this thread Navigate starts the load before Create
  // returns.
  if (!url.empty()) browser->Navigate(url, PageNavigationKind::kOther);
  return browser;
}

BrowserHostImpl::BrowserHostImpl(int identifier, CefRefPtr<CefClient> client,
                                 CefRefPtr<CefRequestContext> request_context)
    : SingleFrameBrowser(identifier), client_(client), request_context_(request_context) {
  // The frame holds a counted reference back to this browser, so the two keep each other alive
  // until Detach breaks the cycle at the close.
  main_frame_ = new BrowserFrameImpl(this);
  SetMainFrame(main_frame_.get());
}

void BrowserHostImpl::StartRenderer() {
  CefRefPtr<CefListValue> extra_info = CefListValue::Create();
  std::vector<std::string> argv = BrowserProcess::RendererArgv(GetIdentifier(), extra_info);
  CefRefPtr<CefListValue> init = CefListValue::Create();
  // Field 0 of a frame gives its kind and the other fields follow by position, the same layout
  // that OnRendererFrame reads.
  init->SetInt(0, kFrameInit);
  init->SetInt(1, GetIdentifier());
  init->SetList(2, extra_info);
  // A copy of the whitelist as it stands at launch, so the renderer starts with the entries added
  // before it.
  init->SetList(3, OriginWhitelist::ToListValue(BrowserOriginWhitelist().Entries()));
  // The callbacks capture the id and not a reference: the browser holds the host in renderer_, and
  // a host holding the browser would close a cycle. Once the browser has been removed from the
  // registry the lookup finds nothing and the event is dropped.
  const int id = GetIdentifier();
  renderer_ = RendererHost::Launch(
      id, argv, init,
      [id](CefRefPtr<CefListValue> frame) {
        if (auto browser = BrowserProcess::FindBrowser(id)) browser->OnRendererFrame(frame);
      },
      [id](cef_termination_status_t status) {
        // Posted because OnRendererGone must run on the UI thread, whichever thread reports the
        // end.
        CefPostTask(TID_UI, std::function<void()>([id, status] {
                      if (auto browser = BrowserProcess::FindBrowser(id))
                        browser->OnRendererGone(status);
                    }));
      });
  if (!renderer_) {
    // A failed launch is reported by a posted task, so the client hears of it after Create has
    // registered the browser and called OnAfterCreated. The captured reference keeps the browser
    // alive until then.
    CefRefPtr<BrowserHostImpl> self = this;
    CefPostTask(TID_UI, std::function<void()>(
                            [self] { self->OnRendererGone(TS_ABNORMAL_TERMINATION); }));
  }
}

CefRefPtr<CefBrowserHost> BrowserHostImpl::GetHost() { return this; }

bool BrowserHostImpl::CanGoBack() {
  std::lock_guard<std::mutex> guard(lock_);
  return history_index_ > 0;
}

void BrowserHostImpl::GoBack() { GoToHistoryOffset(-1); }

bool BrowserHostImpl::CanGoForward() {
  std::lock_guard<std::mutex> guard(lock_);
  // With three entries, index 1 gives 2 < 3 and can go forward, while index 2 gives 3 < 3 and
  // cannot. The cast keeps the comparison signed.
  return history_index_ + 1 < static_cast<int>(history_.size());
}

void BrowserHostImpl::GoForward() { GoToHistoryOffset(1); }

void BrowserHostImpl::GoToHistoryOffset(int offset) {
  std::string url;
  int target;
  {
    std::lock_guard<std::mutex> guard(lock_);
    // Only the target is worked out here. history_index_ itself moves in Commit, so a step that
    // the client refuses or that fails to load leaves the current entry where it was.
    target = history_index_ + offset;
    // A step past either end is ignored: going back from index 0 gives -1 and returns.
    if (target < 0 || target >= static_cast<int>(history_.size())) return;
    url = history_[target];
  }
  CefRefPtr<BrowserHostImpl> self = this;
  RunOnUI([self, url, target] {
    self->NavigateOnUIThread(url, PageNavigationKind::kBackForward, target);
  });
}

bool BrowserHostImpl::IsLoading() {
  std::lock_guard<std::mutex> guard(lock_);
  return loading_;
}

void BrowserHostImpl::Reload() {
  // This is the committed address, not one still loading. Before the first commit it is empty and
  // there is nothing to reload.
  std::string url = GetMainFrameURL();
  if (!url.empty()) Navigate(url, PageNavigationKind::kReload);
}

void BrowserHostImpl::ReloadIgnoreCache() { Reload(); }

void BrowserHostImpl::StopLoad() {
  CefRefPtr<BrowserHostImpl> self = this;
  RunOnUI([self] { self->AbortPendingLoad(); });
}

bool BrowserHostImpl::HasDocument() {
  std::lock_guard<std::mutex> guard(lock_);
  return has_document_;
}

bool BrowserHostImpl::SendProcessMessage(CefProcessId target_process,
                                         CefRefPtr<CefProcessMessage> message) {
  if (target_process != PID_RENDERER || !renderer_) return false;
  return renderer_->SendProcessMessage(message);
}

void BrowserHostImpl::CloseBrowser(bool force_close) {
  CefRefPtr<BrowserHostImpl> self = this;
  // Posted even from the UI thread, so a handler that calls CloseBrowser gets to return before the
  // close begins.
  CefPostTask(TID_UI, std::function<void()>([self, force_close] {
                self->CloseOnUIThread(force_close);
              }));
}

void BrowserHostImpl::CloseOnUIThread(bool /*force_close*/) {
  CEF_REQUIRE_UI_THREAD();
  if (IsClosed()) return;
  // A client that kept the close in DoClose finishes it with the next CloseBrowser.
  if (!close_asked_) {
    // Set before DoClose is called, so a close request handled while it runs goes on to
    // FinishClose instead of asking a second time.
    close_asked_ = true;
    CefRefPtr<CefLifeSpanHandler> handler = client_ ? client_->GetLifeSpanHandler() : nullptr;
    if (handler && handler->DoClose(this)) return;
  }
  FinishClose();
}

// Takes the browser down as FinishClose does, but without calling the client's OnBeforeClose.
// closed_ is tested and set under one lock, so a second call, or one after a normal close, does
// nothing.
void BrowserHostImpl::AbandonForShutdown() {
  {
    std::lock_guard<std::mutex> guard(lock_);
    if (closed_) return;
    closed_ = true;
  }
  CancelLoads();
  HeadlessWindowRegistry::Close(window_);
  if (renderer_) renderer_->RequestClose();
  BrowserProcess::RemoveBrowser(GetIdentifier());
  main_frame_->Detach();
}

void BrowserHostImpl::FinishClose() {
  // Keeps the browser alive to the end of this method, since Detach gives up the frame's reference
  // and that could be the last.
  CefRefPtr<BrowserHostImpl> self = this;
  {
    std::lock_guard<std::mutex> guard(lock_);
    closed_ = true;
    // With load_pending_ cleared, a load result already posted is dropped when its task runs.
    // loading_ is reset directly rather than through SetLoading, so no OnLoadingStateChange is
    // sent for a closing browser.
    load_pending_ = false;
    loading_ = false;
  }
  CancelLoads();
  FileDialogProvider::CancelDialogOf(GetIdentifier());
  HeadlessWindowRegistry::Close(window_);
  if (renderer_) renderer_->RequestClose();
  // OnBeforeClose runs while the browser is still registered and its frame still attached, so the
  // handler can use both. IsClosed is already true by then, and navigations it starts are ignored.
  if (client_) {
    if (CefRefPtr<CefLifeSpanHandler> handler = client_->GetLifeSpanHandler())
      handler->OnBeforeClose(this);
  }
  BrowserProcess::RemoveBrowser(GetIdentifier());
  main_frame_->Detach();
}

bool BrowserHostImpl::IsClosed() {
  std::lock_guard<std::mutex> guard(lock_);
  return closed_;
}

std::shared_ptr<RendererHost> BrowserHostImpl::renderer() { return renderer_; }

void BrowserHostImpl::SetFocus(bool focus) {
  if (!focus) return;
  if (HeadlessWindow* window = HeadlessWindow::FromHandle(window_)) window->MakeKeyAndOrderFront();
}

CefWindowHandle BrowserHostImpl::GetWindowHandle() {
  return HeadlessWindow::FromHandle(window_) ? window_ : nullptr;
}

double BrowserHostImpl::GetZoomLevel() {
  std::lock_guard<std::mutex> guard(lock_);
  return zoom_level_;
}

void BrowserHostImpl::SetZoomLevel(double zoomLevel) {
  std::lock_guard<std::mutex> guard(lock_);
  zoom_level_ = zoomLevel;
}

void BrowserHostImpl::RunFileDialog(FileDialogMode mode, const CefString& title,
                                    const CefString& default_file_path,
                                    const std::vector<CefString>& accept_filters,
                                    int selected_accept_filter,
                                    CefRefPtr<CefRunFileDialogCallback> callback) {
  CefRefPtr<BrowserHostImpl> self = this;
  std::vector<CefString> filters = accept_filters;
  RunOnUI([self, mode, title, default_file_path, filters, selected_accept_filter, callback] {
    FileDialogInfo info;
    info.browser_id = self->GetIdentifier();
    info.mode = mode;
    info.title = title.ToString();
    info.default_path = default_file_path.ToString();
    for (const auto& filter : filters) info.filters.push_back(filter.ToString());
    info.selected_filter = selected_accept_filter;
    // Passes the provider's answer to the callback in the client's types. A cancelled dialog gives
    // an empty path list, whatever paths the answer holds.
    auto reply = [callback](const FileDialogAnswer& answer) {
      std::vector<CefString> paths;
      if (!answer.cancelled) {
        for (const auto& path : answer.paths) paths.push_back(path);
      }
      if (callback) callback->OnFileDialogDismissed(answer.selected_filter, paths);
    };
    // A closed browser does not reach Open at all. In both failing cases the callback still gets
    // an answer, with no paths and the filter index the caller passed in, and it is posted so that
    // it does not run inside RunFileDialog.
    if (self->IsClosed() || !FileDialogProvider::Open(info, reply)) {
      FileDialogAnswer cancelled;
      cancelled.selected_filter = selected_accept_filter;
      CefPostTask(TID_UI, std::function<void()>([reply, cancelled] { reply(cancelled); }));
    }
  });
}

void BrowserHostImpl::StartDownload(const CefString& url) {
  LOG(INFO) << "Download of " << url.ToString() << " not started: downloads are not supported";
}

void BrowserHostImpl::Find(int identifier, const CefString& searchText, bool forward,
                           bool matchCase, bool findNext) {
  {
    std::lock_guard<std::mutex> guard(lock_);
    // The request count adds up over calls, while the other fields describe the latest call alone.
    // The two stop flags are reset because a new search undoes an earlier StopFinding.
    ++find_record_.requests;
    find_record_.identifier = identifier;
    find_record_.text = searchText.ToString();
    find_record_.forward = forward;
    find_record_.match_case = matchCase;
    find_record_.find_next = findNext;
    find_record_.stopped = false;
    find_record_.selection_cleared = false;
  }
  CefRefPtr<BrowserHostImpl> self = this;
  // Reports zero matches as the final update. Posting it lets Find return first even on the UI
  // thread, and closure is checked when the task runs because the browser may have closed in
  // between.
  CefPostTask(TID_UI, std::function<void()>([self, identifier] {
                CefRefPtr<CefFindHandler> handler =
                    self->client_ ? self->client_->GetFindHandler() : nullptr;
                if (handler && !self->IsClosed())
                  handler->OnFindResult(self.get(), identifier, 0, CefRect(), 0, true);
              }));
}

void BrowserHostImpl::StopFinding(bool clearSelection) {
  std::lock_guard<std::mutex> guard(lock_);
  find_record_.stopped = true;
  find_record_.selection_cleared = clearSelection;
}

FindRecord BrowserHostImpl::GetFindRecord() {
  std::lock_guard<std::mutex> guard(lock_);
  return find_record_;
}

void BrowserHostImpl::WasHidden(bool hidden) {
  std::lock_guard<std::mutex> guard(lock_);
  hidden_ = hidden;
}

void BrowserHostImpl::SendKeyEvent(const CefKeyEvent& event) {
  CefRefPtr<BrowserHostImpl> self = this;
  RunOnUI([self, event] {
    CefRefPtr<CefKeyboardHandler> handler =
        self->client_ ? self->client_->GetKeyboardHandler() : nullptr;
    if (!handler || self->IsClosed()) return;
    bool is_shortcut = false;
    // True means the client has dealt with the key, so OnKeyEvent is not called for it. The null
    // argument is the native event, of which there is none here.
    if (handler->OnPreKeyEvent(self.get(), event, nullptr, &is_shortcut)) return;
    handler->OnKeyEvent(self.get(), event, nullptr);
  });
}

std::string BrowserHostImpl::GetMainFrameURL() {
  std::lock_guard<std::mutex> guard(lock_);
  return url_;
}

void BrowserHostImpl::Navigate(const std::string& url, PageNavigationKind kind) {
  CefRefPtr<BrowserHostImpl> self = this;
  // The task copies the strings and holds a reference, so it may outlive the caller.
  // kNewHistoryEntry makes Commit treat the address as a new one rather than a step in the
  // history.
  RunOnUI([self, url, kind] { self->NavigateOnUIThread(url, kind, kNewHistoryEntry); });
}

void BrowserHostImpl::AbortPendingLoad() {
  std::string aborted_url;
  {
    std::lock_guard<std::mutex> guard(lock_);
    // Covers a load only up to its commit. When nothing is being fetched, or the document has
    // already gone to the renderer, the client hears nothing.
    if (!load_pending_) return;
    // Both marks change before Cancel is called, so a result that the old loader still delivers
    // fails the check in NavigateOnUIThread's callback and is dropped.
    load_pending_ = false;
    ++load_sequence_;
    aborted_url = pending_url_;
  }
  if (main_loader_) main_loader_->Cancel();
  main_loader_ = nullptr;
  if (CefRefPtr<CefLoadHandler> handler = client_ ? client_->GetLoadHandler() : nullptr) {
    handler->OnLoadError(this, main_frame_.get(), ERR_ABORTED, ErrorCodeText(ERR_ABORTED),
                         aborted_url);
  }
  SetLoading(false);
}

void BrowserHostImpl::SetLoading(bool loading) {
  bool can_go_back;
  bool can_go_forward;
  {
    std::lock_guard<std::mutex> guard(lock_);
    // Only a change is reported. A navigation that replaces a document committed but not yet
    // finished finds loading_ already true, and the client gets no second start event.
    if (loading_ == loading) return;
    loading_ = loading;
    // Read under the same lock as the change, so the event carries one consistent state. The
    // handler is called after the unlock because CanGoBack and IsLoading take lock_, which is not
    // recursive.
    can_go_back = history_index_ > 0;
    can_go_forward = history_index_ + 1 < static_cast<int>(history_.size());
  }
  if (CefRefPtr<CefLoadHandler> handler = client_ ? client_->GetLoadHandler() : nullptr)
    handler->OnLoadingStateChange(this, loading, can_go_back, can_go_forward);
}

void BrowserHostImpl::NavigateOnUIThread(const std::string& url, PageNavigationKind kind,
                                         int history_target) {
  CEF_REQUIRE_UI_THREAD();
  if (IsClosed()) return;
  // A newer navigation supersedes the one still loading.
  AbortPendingLoad();

  if (CefRefPtr<CefRequestHandler> handler = client_ ? client_->GetRequestHandler() : nullptr) {
    CefRefPtr<RequestImpl> request = new RequestImpl();
    request->SetURL(url);
    request->SetMethod("GET");
    request->SetResourceType(RT_MAIN_FRAME);
    request->SetTransitionType(TransitionOf(kind));
    request->MarkSent();
    // The client is asked before the load gets a number. A refused navigation therefore reports
    // ERR_ABORTED for its address and leaves the loading state, the current document and the
    // history alone.
    if (handler->OnBeforeBrowse(this, main_frame_.get(), request.get(), false)) {
      if (CefRefPtr<CefLoadHandler> load_handler = client_->GetLoadHandler()) {
        load_handler->OnLoadError(this, main_frame_.get(), ERR_ABORTED,
                                  ErrorCodeText(ERR_ABORTED), url);
      }
      return;
    }
  }

  int sequence;
  {
    std::lock_guard<std::mutex> guard(lock_);
    // The number ties the callback below to this load. If load 5 is still pending when another
    // navigation starts, the abort raises the number to 6 and this line to 7, so a result carrying
    // 5 no longer matches.
    sequence = ++load_sequence_;
    load_pending_ = true;
    pending_url_ = url;
  }
  SetLoading(true);

  LoadParams params;
  params.browser = this;
  params.frame = main_frame_.get();
  params.client = client_;
  params.request_context = request_context_;
  params.url = url;
  params.resource_type = RT_MAIN_FRAME;
  params.transition_type = TransitionOf(kind);
  CefRefPtr<BrowserHostImpl> self = this;
  main_loader_ = StartResourceLoad(params, [self, sequence, kind, history_target](
                                               const LoadResult& result) {
    // Posted whatever thread the loader answers on. The task cannot run before this method returns
    // to the UI loop, so main_loader_ has been assigned by the time the task clears it.
    CefPostTask(TID_UI, std::function<void()>([self, sequence, kind, history_target, result] {
                  {
                    std::lock_guard<std::mutex> guard(self->lock_);
                    if (sequence != self->load_sequence_ || !self->load_pending_) return;
                    self->load_pending_ = false;
                  }
                  self->main_loader_ = nullptr;
                  // A failed load is not committed: url_, the history and the document in the
                  // renderer stay as they were.
                  if (result.error_code != ERR_NONE) {
                    self->OnMainFrameLoaded(sequence, result);
                    return;
                  }
                  // Commits under the address that answered, which after redirects differs from
                  // the one asked for.
                  self->Commit(result.url, result.mime_type, result.body, result.http_status,
                               kind, history_target);
                }));
  });
  // With no loader the failure is reported from here. load_pending_ is cleared first, so a handler
  // that starts another load from OnLoadError does not cause a second error for this one through
  // AbortPendingLoad.
  if (!main_loader_) {
    LoadResult failed;
    failed.url = url;
    failed.error_code = ERR_FAILED;
    {
      std::lock_guard<std::mutex> guard(lock_);
      load_pending_ = false;
    }
    OnMainFrameLoaded(sequence, failed);
  }
}

void BrowserHostImpl::OnMainFrameLoaded(int sequence, const LoadResult& result) {
  CEF_REQUIRE_UI_THREAD();
  if (CefRefPtr<CefLoadHandler> handler = client_ ? client_->GetLoadHandler() : nullptr) {
    handler->OnLoadError(this, main_frame_.get(), static_cast<cef_errorcode_t>(result.error_code),
                         ErrorCodeText(result.error_code), result.url);
  }
  // The handler may have started another load (an error page, say): that one goes on.
  bool superseded;
  {
    std::lock_guard<std::mutex> guard(lock_);
    // If this load was 4 and the handler started another, load_sequence_ is now 5 and the loading
    // state belongs to that one.
    superseded = sequence != load_sequence_;
  }
  if (!superseded) SetLoading(false);
}

void BrowserHostImpl::ShowHtml(const std::string& html, const std::string& url) {
  CefRefPtr<BrowserHostImpl> self = this;
  // Uses neither the loader nor OnBeforeBrowse: the text is committed directly, as if the address
  // had answered with status 200.
  RunOnUI([self, html, url] {
    if (self->IsClosed()) return;
    self->AbortPendingLoad();
    {
      std::lock_guard<std::mutex> guard(self->lock_);
      // Needed when a client shows an error page from within OnLoadError: OnMainFrameLoaded then
      // finds a newer number on return and does not end the loading state of the page shown here.
      ++self->load_sequence_;
    }
    self->SetLoading(true);
    self->Commit(url, "text/html", html, 200, PageNavigationKind::kOther, kNewHistoryEntry);
  });
}

void BrowserHostImpl::ExecuteJavaScript(const std::string& code, const std::string& script_url,
                                        int start_line) {
  if (!renderer_) return;
  CefRefPtr<CefListValue> frame = CefListValue::Create();
  frame->SetInt(0, kFrameExecuteJavaScript);
  frame->SetString(1, code);
  frame->SetString(2, script_url);
  frame->SetInt(3, start_line);
  renderer_->Send(frame);
}

void BrowserHostImpl::Commit(const std::string& url, const std::string& mime_type,
                             const std::string& body, int http_status, PageNavigationKind kind,
                             int history_target) {
  CEF_REQUIRE_UI_THREAD();
  int document_number;
  {
    std::lock_guard<std::mutex> guard(lock_);
    url_ = url;
    has_document_ = true;
    // The renderer sends this number back with its report, and FinishLoad uses it to ignore the
    // end of an earlier document.
    document_number = ++document_number_;
    // A step in the history only moves the index. The bound is checked again because a commit
    // since the target was chosen may have shortened the history; the address is then handled like
    // a new one.
    if (history_target != kNewHistoryEntry &&
        history_target < static_cast<int>(history_.size())) {
      history_index_ = history_target;
    } else if (kind != PageNavigationKind::kReload &&
               (history_index_ < 0 || history_[history_index_] != url)) {
      // A new address drops what lies ahead: with A, B, C and index 0, resize(1) leaves A, and the
      // push gives A, D with index 1. A reload, or the current address once more, leaves the list
      // as it is.
      history_.resize(history_index_ + 1);
      history_.push_back(url);
      history_index_ = static_cast<int>(history_.size()) - 1;
    }
  }
  HeadlessWindowRegistry::SetUrl(window_, url);
  // The handlers run after the state is updated, so GetURL and CanGoBack already answer for the
  // new document. The address change is told before the load start.
  if (CefRefPtr<CefDisplayHandler> display = client_ ? client_->GetDisplayHandler() : nullptr)
    display->OnAddressChange(this, main_frame_.get(), url);
  if (CefRefPtr<CefLoadHandler> handler = client_ ? client_->GetLoadHandler() : nullptr)
    handler->OnLoadStart(this, main_frame_.get(), TransitionOf(kind));

  CefRefPtr<CefListValue> frame = CefListValue::Create();
  frame->SetInt(0, kFrameLoadDocument);
  frame->SetInt(1, document_number);
  frame->SetString(2, url);
  frame->SetString(3, mime_type);
  // Sent as bytes with an explicit size, so a body that is not text, or holds zero bytes, arrives
  // whole.
  frame->SetBinary(4, CefBinaryValue::Create(body.data(), body.size()));
  frame->SetInt(5, http_status);
  // Without a renderer nobody will report the load's end.
  if (!renderer_ || renderer_gone_ || !renderer_->Send(frame)) FinishLoad(document_number, http_status);
}

void BrowserHostImpl::FinishLoad(int document_number, int http_status) {
  CEF_REQUIRE_UI_THREAD();
  {
    std::lock_guard<std::mutex> guard(lock_);
    // Stale reports stop here: the end of document 3 when 4 has been committed, or an end that
    // arrives while a newer load is being fetched. In the second case the loading state must stay
    // true for that load.
    if (document_number != document_number_ || load_pending_) return;
  }
  if (CefRefPtr<CefLoadHandler> handler = client_ ? client_->GetLoadHandler() : nullptr)
    handler->OnLoadEnd(this, main_frame_.get(), http_status);
  SetLoading(false);
}

void BrowserHostImpl::OnRendererFrame(CefRefPtr<CefListValue> frame) {
  CEF_REQUIRE_UI_THREAD();
  // Frames still on their way when the browser closes or the renderer is declared gone are
  // dropped, so no handler is called for them.
  if (IsClosed() || renderer_gone_) return;
  switch (frame->GetInt(0)) {
    case kFrameProcessMessage:
      DeliverProcessMessage(frame);
      break;
    case kFrameFetch:
      Fetch(frame->GetInt(1), frame->GetString(2).ToString(), frame->GetString(3).ToString());
      break;
    case kFrameNavigate:
      // Takes the same way as a navigation by the client, so OnBeforeBrowse can refuse it.
      Navigate(frame->GetString(1).ToString(), static_cast<PageNavigationKind>(frame->GetInt(2)));
      break;
    case kFrameConsole: {
      std::string message = frame->GetString(1).ToString();
      std::string source = frame->GetString(2).ToString();
      int line = frame->GetInt(3);
      CefRefPtr<CefDisplayHandler> display = client_ ? client_->GetDisplayHandler() : nullptr;
      // A handler that returns true has taken the message and keeps it out of the log. Without a
      // handler it is logged.
      if (!display || !display->OnConsoleMessage(this, message, source, line))
        LOG(INFO) << "CONSOLE(" << line << ") \"" << message << "\", source: " << source;
      break;
    }
    case kFrameTitle:
      if (CefRefPtr<CefDisplayHandler> display = client_ ? client_->GetDisplayHandler() : nullptr)
        display->OnTitleChange(this, frame->GetString(1));
      break;
    case kFrameLoadFinished:
      FinishLoad(frame->GetInt(1), frame->GetInt(2));
      break;
    case kFramePopup:
      OpenPopup(frame->GetString(1).ToString(), frame->GetString(2).ToString());
      break;
    case kFrameCloseRequest:
      // Already on the UI thread, so nothing is posted; the client's DoClose is still asked first.
      CloseOnUIThread(false);
      break;
    default:
      break;
  }
}

void BrowserHostImpl::DeliverProcessMessage(CefRefPtr<CefListValue> frame) {
  if (!client_) return;
  CefRefPtr<CefProcessMessage> message =
      ProcessMessageImpl::CreateReceived(frame->GetString(1), frame->GetList(2));
  client_->OnProcessMessageReceived(this, PID_RENDERER, message);
}

void BrowserHostImpl::Fetch(int fetch_id, const std::string& url, const std::string& referrer) {
  LoadParams params;
  params.browser = this;
  params.frame = main_frame_.get();
  params.client = client_;
  params.request_context = request_context_;
  params.url = url;
  params.referrer = referrer;
  params.resource_type = RT_XHR;
  params.transition_type = TT_EXPLICIT;
  // The reply keeps its own share of the host, so the host outlives the fetch even if the answer
  // comes after the browser is gone.
  std::shared_ptr<RendererHost> renderer = renderer_;
  CefRefPtr<BrowserHostImpl> self = this;
  auto reply = [renderer, fetch_id](const LoadResult& result) {
    CefRefPtr<CefListValue> frame = CefListValue::Create();
    frame->SetInt(0, kFrameFetchResult);
    // Echoed so that the renderer can match the answer to its request, since several fetches may
    // run at once and end in any order.
    frame->SetInt(1, fetch_id);
    frame->SetInt(2, result.error_code);
    frame->SetInt(3, result.http_status);
    frame->SetString(4, result.status_text);
    frame->SetString(5, result.mime_type);
    frame->SetBinary(6, CefBinaryValue::Create(result.body.data(), result.body.size()));
    // After redirects: the page's origin rules apply to where the answer came from.
    frame->SetString(7, result.url);
    renderer->Send(frame);
  };
  // The loader tells its own end to the browser, which then lets it go; the lock keeps that
  // end from overtaking the loader's entry in the list.
  auto loader_box = std::make_shared<ResourceLoader*>(nullptr);
  // The callback must name a loader that does not exist yet, hence the box, which is filled before
  // this lock is released. A result delivered on another thread meanwhile waits in ForgetFetch
  // until both box and list are ready.
  std::unique_lock<std::mutex> guard(lock_);
  CefRefPtr<ResourceLoader> loader =
      StartResourceLoad(params, [self, reply, loader_box](const LoadResult& result) {
        reply(result);
        self->ForgetFetch(loader_box);
      });
  if (!loader) {
    // Released before the reply, so that sending the failure to the renderer does not happen under
    // lock_.
    guard.unlock();
    LoadResult failed;
    failed.error_code = ERR_FAILED;
    reply(failed);
    return;
  }
  *loader_box = loader.get();
  fetch_loaders_.push_back(loader);
}

void BrowserHostImpl::ForgetFetch(std::shared_ptr<ResourceLoader*> loader) {
  // Released after the lock.
  CefRefPtr<ResourceLoader> released;
  std::lock_guard<std::mutex> guard(lock_);
  for (auto it = fetch_loaders_.begin(); it != fetch_loaders_.end(); ++it) {
    // The box is read under the lock, after Fetch has filled it. If CancelLoads has already
    // emptied the list, no entry matches and nothing is left to do.
    if (it->get() == *loader) {
      released = *it;
      fetch_loaders_.erase(it);
      return;
    }
  }
}

void BrowserHostImpl::CancelLoads() {
  std::vector<CefRefPtr<ResourceLoader>> loaders;
  {
    std::lock_guard<std::mutex> guard(lock_);
    // The swap empties the list under the lock, and Cancel is called after it is released: a
    // loader that reports its end while being cancelled comes back through ForgetFetch, which
    // takes the same lock.
    loaders.swap(fetch_loaders_);
    if (main_loader_) loaders.push_back(main_loader_);
    main_loader_ = nullptr;
  }
  for (auto& loader : loaders) loader->Cancel();
}

void BrowserHostImpl::OpenPopup(const std::string& url, const std::string& frame_name) {
  CefRefPtr<CefLifeSpanHandler> handler = client_ ? client_->GetLifeSpanHandler() : nullptr;
  bool cancelled = false;
  if (handler) {
    // What the client writes into these values is not used afterwards; its return value only
    // decides whether the log line below appears.
    CefPopupFeatures features;
    CefWindowInfo window_info;
    CefRefPtr<CefClient> client = client_;
    CefBrowserSettings settings;
    bool no_javascript_access = false;
    cancelled = handler->OnBeforePopup(this, main_frame_.get(), url, frame_name,
                                       WOD_NEW_FOREGROUND_TAB, false, features, window_info,
                                       client, settings, &no_javascript_access);
  }
  if (!cancelled) LOG(INFO) << "Pop-up window for " << url << " not opened: pop-ups are not supported";
}

void BrowserHostImpl::OnRendererGone(cef_termination_status_t status) {
  CEF_REQUIRE_UI_THREAD();
  if (IsClosed() || renderer_gone_) return;
  // Set before the client is told, so if the handler loads another page, Commit sees that no
  // renderer will report its end and finishes the load itself.
  renderer_gone_ = true;
  LOG(ERROR) << "The renderer of browser " << GetIdentifier() << " is gone; its messages are dropped";
  if (CefRefPtr<CefRequestHandler> handler = client_ ? client_->GetRequestHandler() : nullptr)
    handler->OnRenderProcessTerminated(this, status);
  int document_number;
  int http_status = 200;
  {
    std::lock_guard<std::mutex> guard(lock_);
    document_number = document_number_;
  }
  // Ends the load of a document whose end the renderer can no longer report. A load still being
  // fetched is left alone by FinishLoad and ends in its own Commit.
  FinishLoad(document_number, http_status);
}

FindRecord GetFindRecord(CefRefPtr<CefBrowserHost> host) {
  // A null host, or one of another class, makes the cast give null, and the caller gets a default
  // record.
  auto* impl = dynamic_cast<BrowserHostImpl*>(host.get());
  return impl ? impl->GetFindRecord() : FindRecord();
}

}  // namespace cefengine
