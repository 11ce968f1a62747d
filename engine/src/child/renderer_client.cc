/*
 * Runs a renderer on one thread: RunRenderer puts a client on its own stack, starts the channel
 * and stays in the message loop until Close quits it. Frames from the browser process reach
 * OnFrame, where the integer at index 0 picks the work; documents and process messages are dropped
 * until the init frame has made the browser. A fetch goes out under a number, and its callback
 * waits in fetches_ for the result frame with the same number. Other threads send through a
 * separately published channel pointer, not through the client.
 */
#include "src/child/renderer_client.h"

#include <fcntl.h>

#include <cerrno>

#include "include/base/cef_logging.h"
#include "include/wrapper/cef_closure_task.h"
#include "include/wrapper/cef_helpers.h"
#include "src/child/frame_script_hooks.h"
#include "src/ipc/process_message_impl.h"
#include "src/ipc/wire_frames.h"
#include "src/renderer/page_runtime_factory.h"
#include "src/threads/engine_threads.h"

namespace cefengine {

namespace {

RendererClient* g_client = nullptr;

// The channel as threads other than the render thread reach it: they must never touch the
// client, which lives on the render thread's stack. Never destroyed, so that a thread still
// sending while the process exits finds it intact.
struct PublishedChannel {
  std::mutex lock;
  std::shared_ptr<MessageChannel> channel;
};

PublishedChannel& Published() {
  static auto* published = new PublishedChannel();
  return *published;
}

// Copies the pointer under the lock and returns it, so the send itself runs unlocked and the
// channel object lives until that send is over, even if PublishChannel(nullptr) comes in between.
std::shared_ptr<MessageChannel> PublishedChannelNow() {
  std::lock_guard<std::mutex> guard(Published().lock);
  return Published().channel;
}

void PublishChannel(std::shared_ptr<MessageChannel> channel) {
  std::lock_guard<std::mutex> guard(Published().lock);
  Published().channel = std::move(channel);
}

// A null value gives an empty string, so a frame without a body needs no check by the caller.
std::string BinaryText(CefRefPtr<CefBinaryValue> binary) {
  std::string text(binary ? binary->GetSize() : 0, '\0');
  if (!text.empty()) binary->GetData(text.data(), text.size(), 0);
  return text;
}

}  // namespace

RendererClient* RendererClient::Get() { return g_client; }

// The page runtime raises context and navigation events on the application's own handler.
CefRefPtr<CefRenderProcessHandler> PageRuntimeRenderProcessHandler() {
  RendererClient* client = RendererClient::Get();
  return client ? client->handler() : nullptr;
}

int RendererClient::RunRenderer(CefRefPtr<CefApp> application, int socket_fd) {
  // Nothing this process starts may inherit the socket: a renderer that cannot make sure of
  // that does not run.
  if (fcntl(socket_fd, F_SETFD, FD_CLOEXEC) != 0) {
    LOG(ERROR) << "Cannot keep the browser's socket from child processes (errno " << errno
               << "); renderer not started";
    return 1;
  }
  PrepareThread(TID_RENDERER);
  auto channel = MessageChannel::Create(socket_fd);
  RendererClient client(application, channel);
  g_client = &client;
  // Set before StartOnLoop, as g_client is, so that both are in place when the first frame is
  // handled.
  PublishChannel(channel);
  channel->StartOnLoop(
      TID_RENDERER,
      [](CefRefPtr<CefListValue> frame) {
        if (g_client) g_client->OnFrame(frame);
      },
      [] {
        // The browser process went away: the documents still go in order.
        if (g_client) g_client->Close();
      });
  RunMessageLoopOn(TID_RENDERER);
  // Sends from other threads fail from here on; what was queued earlier is still covered by the
  // flush below.
  PublishChannel(nullptr);
  channel->CloseAfterFlush();
  // The client is a local of this function, so the channel has to stop before g_client is cleared
  // and the client is destroyed.
  channel->WaitUntilStopped();
  g_client = nullptr;
  return 0;
}

RendererClient::RendererClient(CefRefPtr<CefApp> application,
                               std::shared_ptr<MessageChannel> channel)
    : application_(application), channel_(std::move(channel)) {
  if (application_) handler_ = application_->GetRenderProcessHandler();
}

bool RendererClient::SendToBrowser(CefRefPtr<CefListValue> frame) { return channel_->Send(frame); }

bool RendererClient::SendToBrowserFromAnyThread(CefRefPtr<CefListValue> frame) {
  std::shared_ptr<MessageChannel> channel = PublishedChannelNow();
  return channel && channel->Send(frame);
}

bool RendererClient::SendProcessMessageToBrowserFromAnyThread(
    CefRefPtr<CefProcessMessage> message) {
  std::shared_ptr<MessageChannel> channel = PublishedChannelNow();
  return channel && channel->SendProcessMessage(message);
}

// A detached browser counts as not found, which makes Fetch fail for it.
CefRefPtr<RendererBrowserImpl> RendererClient::BrowserFor(int browser_id) {
  return browser_ && browser_->GetIdentifier() == browser_id && !browser_->IsDetached()
             ? browser_
             : nullptr;
}

void RendererClient::OnFrame(CefRefPtr<CefListValue> frame) {
  CEF_REQUIRE_RENDERER_THREAD();
  // Frames still queued behind a close are dropped; the runtime is gone by then.
  if (closed_) return;
  switch (frame->GetInt(0)) {
    case kFrameInit:
      Initialize(frame);
      break;
    case kFrameProcessMessage:
      DeliverProcessMessage(frame);
      break;
    case kFrameLoadDocument: {
      PageDocument document;
      document.url = frame->GetString(2).ToString();
      document.mime_type = frame->GetString(3).ToString();
      document.body = BinaryText(frame->GetBinary(4));
      document.http_status = frame->GetInt(5);
      LoadDocument(frame->GetInt(1), document);
      break;
    }
    case kFrameFetchResult:
      DeliverFetchResult(frame);
      break;
    case kFrameWhitelist:
      // The list received replaces the old one as a whole, it is not merged.
      whitelist_.Replace(OriginWhitelist::FromListValue(frame->GetList(1)));
      break;
    case kFrameClose:
      Close();
      break;
    case kFrameExecuteJavaScript:
      if (browser_ && GetFrameScriptHooks().execute) {
        GetFrameScriptHooks().execute(browser_->GetIdentifier(), frame->GetString(1).ToString(),
                                      frame->GetString(2).ToString(), frame->GetInt(3));
      }
      break;
    default:
      break;
  }
}

void RendererClient::Initialize(CefRefPtr<CefListValue> frame) {
  // A second init frame changes nothing: one process serves one browser.
  if (browser_) return;
  whitelist_.Replace(OriginWhitelist::FromListValue(frame->GetList(3)));
  CefRefPtr<CefListValue> extra_info = frame->GetList(2);
  if (!extra_info) extra_info = CefListValue::Create();
  // The handler hears of the thread and the script engine before the runtime exists, because the
  // runtime may raise events on that handler as soon as it is created.
  if (handler_) {
    handler_->OnRenderThreadCreated(extra_info);
    handler_->OnWebKitInitialized();
  }
  runtime_.reset(CreatePageRuntime());
  browser_ = new RendererBrowserImpl(frame->GetInt(1));
  if (handler_) handler_->OnBrowserCreated(browser_.get());
  CefRefPtr<CefListValue> ready = CefListValue::Create();
  ready->SetInt(0, kFrameReady);
  // Sent last, when handler, runtime and browser are all set up to take a document.
  SendToBrowser(ready);
}

void RendererClient::LoadDocument(int document_number, const PageDocument& document) {
  if (!browser_) return;
  // Stored before the runtime gets the document, since ReportLoadFinished sends this number and
  // the runtime may report at any time after. Without a runtime, document 7 with status 404 is
  // answered at once with a frame holding 7 and 404.
  document_number_ = document_number;
  browser_->SetDocument(document.url);
  if (runtime_) {
    runtime_->LoadDocument(browser_.get(), document);
    return;
  }
  ReportLoadFinished(document.http_status);
}

// Keeps the number of the last document from the browser process, or 0 if there was none, so the
// finished report of a local document carries that number.
void RendererClient::LoadLocalDocument(const PageDocument& document) {
  CEF_REQUIRE_RENDERER_THREAD();
  LoadDocument(document_number_, document);
}

void RendererClient::ReportLoadFinished(int http_status) {
  CefRefPtr<CefListValue> finished = CefListValue::Create();
  finished->SetInt(0, kFrameLoadFinished);
  finished->SetInt(1, document_number_);
  finished->SetInt(2, http_status);
  SendToBrowser(finished);
}

void RendererClient::DeliverProcessMessage(CefRefPtr<CefListValue> frame) {
  if (!browser_ || !handler_) return;
  CefRefPtr<CefProcessMessage> message =
      ProcessMessageImpl::CreateReceived(frame->GetString(1), frame->GetList(2));
  handler_->OnProcessMessageReceived(browser_.get(), PID_BROWSER, message);
}

void RendererClient::Fetch(int browser_id, const std::string& url,
                           const std::string& referrer_url,
                           std::function<void(const PageFetchResult&)> done) {
  CEF_REQUIRE_RENDERER_THREAD();
  CefRefPtr<CefListValue> frame = CefListValue::Create();
  int fetch_id = next_fetch_id_++;
  frame->SetInt(0, kFrameFetch);
  frame->SetInt(1, fetch_id);
  frame->SetString(2, url);
  frame->SetString(3, referrer_url);
  // The number is used up even when the send fails; numbers need only be distinct, not without
  // gaps.
  if (!BrowserFor(browser_id) || !SendToBrowser(frame)) {
    PageFetchResult failed;
    failed.error_code = ERR_FAILED;
    // Posted rather than called, so that the caller never sees its callback run before Fetch
    // returns.
    CefPostTask(TID_RENDERER, std::function<void()>([done, failed] { done(failed); }));
    return;
  }
  // Storing after the send is in time: the result is delivered on this same thread, so it cannot
  // be handled before Fetch returns.
  fetches_[fetch_id] = std::move(done);
}

void RendererClient::DeliverFetchResult(CefRefPtr<CefListValue> frame) {
  auto it = fetches_.find(frame->GetInt(1));
  // An unknown number, such as one already answered, is ignored.
  if (it == fetches_.end()) return;
  // Taken out of the map before it is called, because the callback may start another fetch and
  // change the map.
  auto done = std::move(it->second);
  fetches_.erase(it);
  PageFetchResult result;
  result.error_code = frame->GetInt(2);
  result.http_status = frame->GetInt(3);
  result.status_text = frame->GetString(4).ToString();
  result.mime_type = frame->GetString(5).ToString();
  result.body = BinaryText(frame->GetBinary(6));
  result.url = frame->GetString(7).ToString();
  if (done) done(result);
}

bool RendererClient::IsCrossOriginAllowed(const std::string& source_origin,
                                          const std::string& target_url) {
  return whitelist_.IsAllowed(source_origin, target_url);
}

void RendererClient::Close() {
  if (closed_) return;
  // Set first, so a close frame followed by the loss of the connection runs the steps below once.
  closed_ = true;
  // Callbacks still waiting are dropped without being called.
  fetches_.clear();
  if (browser_) {
    // The order matters: contexts are released while the browser is still attached and its frame
    // valid, then the handler hears that it is gone, and only then is it detached.
    if (runtime_) runtime_->CloseDocuments(browser_.get());
    if (handler_) handler_->OnBrowserDestroyed(browser_.get());
    browser_->Detach();
  }
  runtime_.reset();
  QuitMessageLoopOn(TID_RENDERER);
}

}  // namespace cefengine
