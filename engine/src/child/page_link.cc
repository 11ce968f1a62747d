// The plumbing's side of the page link: what the page runtime asks of the browser process.
#include "src/child/page_link.h"

#include "include/wrapper/cef_helpers.h"
#include "src/child/renderer_client.h"
#include "src/ipc/wire_frames.h"

namespace cefengine {

namespace {

// Sends a frame for |browser_id| when it is this renderer's browser.
void SendFor(int browser_id, CefRefPtr<CefListValue> frame) {
  RendererClient* client = RendererClient::Get();
  // A frame for another browser, or one sent while there is no client, is dropped without a word
  // to the caller.
  if (client && client->BrowserFor(browser_id)) client->SendToBrowser(frame);
}

// Slot 0 of every frame holds its kind; callers put their own values in from slot 1, in the order
// the receiver reads them.
CefRefPtr<CefListValue> NewFrame(int kind) {
  CefRefPtr<CefListValue> frame = CefListValue::Create();
  frame->SetInt(0, kind);
  return frame;
}

}  // namespace

void PageFetch(int browser_id, const std::string& url, const std::string& referrer_url,
               std::function<void(const PageFetchResult&)> done) {
  CEF_REQUIRE_RENDERER_THREAD();
  RendererClient* client = RendererClient::Get();
  // |done| is not called in this case, so a caller must not count on hearing back.
  if (!client) return;
  client->Fetch(browser_id, url, referrer_url, std::move(done));
}

void PageNavigate(int browser_id, const std::string& url, PageNavigationKind kind) {
  CefRefPtr<CefListValue> frame = NewFrame(kFrameNavigate);
  frame->SetString(1, url);
  // The list carries plain integers, so the kind travels as its number and changing the enum's
  // values changes what is sent.
  frame->SetInt(2, static_cast<int>(kind));
  SendFor(browser_id, frame);
}

void PageConsoleMessage(int browser_id, const std::string& message, const std::string& source,
                        int line) {
  // The slots are 1 for the message, 2 for the source and 3 for the line.
  CefRefPtr<CefListValue> frame = NewFrame(kFrameConsole);
  frame->SetString(1, message);
  frame->SetString(2, source);
  frame->SetInt(3, line);
  SendFor(browser_id, frame);
}

void PageTitleChanged(int browser_id, const std::string& title) {
  CefRefPtr<CefListValue> frame = NewFrame(kFrameTitle);
  frame->SetString(1, title);
  SendFor(browser_id, frame);
}

void PageLoadFinished(int browser_id, int http_status) {
  RendererClient* client = RendererClient::Get();
  // Unlike its neighbours, this builds no frame itself but leaves the report to the client, after
  // the same check that the browser is this renderer's.
  if (client && client->BrowserFor(browser_id)) client->ReportLoadFinished(http_status);
}

void PageOpenPopup(int browser_id, const std::string& target_url,
                   const std::string& target_frame_name) {
  CefRefPtr<CefListValue> frame = NewFrame(kFramePopup);
  // The URL goes in slot 1 and the frame name in slot 2; both are strings, so swapping them would
  // go unnoticed here.
  frame->SetString(1, target_url);
  frame->SetString(2, target_frame_name);
  SendFor(browser_id, frame);
}

// The kind alone is the message; no further slots are filled.
void PageCloseBrowser(int browser_id) { SendFor(browser_id, NewFrame(kFrameCloseRequest)); }

bool PageIsCrossOriginAllowed(const std::string& source_origin, const std::string& target_url) {
  RendererClient* client = RendererClient::Get();
  // Without a client the answer is no, so access is denied by default.
  return client && client->IsCrossOriginAllowed(source_origin, target_url);
}

}  // namespace cefengine
