/*
 * Plays the engine's part in a resource load. Start posts a Load to the IO thread, where the
 * manager answers at once or later through the Load's own callback; either way Finish reads the
 * handler's response and wakes the thread blocked in Wait.
 */
#include "support/ui/ResourceFetcher.h"

#include <chrono>

#include "include/cef_request.h"
#include "include/cef_response.h"
#include "include/wrapper/cef_closure_task.h"

// Owned jointly by the fetcher and its loads, so a load that finishes after the fetcher is gone
// still has its lock and manager.
struct ResourceFetcher::Shared {
  CefRefPtr<CefResourceManager> manager;
  std::mutex lock;
  std::condition_variable changed;
  int answers = 0;
};

class ResourceFetcher::Load : public CefRequestCallback {
 public:
  Load(std::shared_ptr<Shared> shared, const std::string& url)
      : shared_(std::move(shared)), request_(CefRequest::Create()) {
    request_->SetURL(url);
  }

  // IO thread.
  void Begin() {
    cef_return_value_t result =
        shared_->manager->OnBeforeResourceLoad(nullptr, nullptr, request_, this);
    // RV_CONTINUE_ASYNC promises a later Continue or Cancel; with other results the manager has
    // already decided.
    if (result != RV_CONTINUE_ASYNC) Finish();
  }

  void Continue(bool /*allow*/) override { Finish(); }
  void Cancel() override { Finish(); }

  // On a time-out out is left untouched, so Wait returns the defaults.
  bool WaitDone(FetchedResource& out) {
    std::unique_lock<std::mutex> guard(shared_->lock);
    if (!shared_->changed.wait_for(guard, std::chrono::seconds(60), [this] { return done_; }))
      return false;
    out = result_;
    return true;
  }

 private:
  // IO thread, as the engine asks for the handler and reads it there.
  void Finish() {
    FetchedResource result;
    CefRefPtr<CefResourceHandler> handler =
        shared_->manager->GetResourceHandler(nullptr, nullptr, request_);
    if (handler) ReadWhole(handler, result);
    std::lock_guard<std::mutex> guard(shared_->lock);
    // Only the first finish counts. Order follows completion, not start: if A starts before B but
    // B is read out first, B gets 0 and A gets 1.
    if (done_) return;
    result.order = shared_->answers++;
    result_ = result;
    done_ = true;
    shared_->changed.notify_all();
  }

  // Ignores the handler's signals, because ReadWhole never waits: headers and data must be ready
  // when asked for.
  class NullCallback : public CefCallback {
   public:
    void Continue() override {}
    void Cancel() override {}
    IMPLEMENT_REFCOUNTING(NullCallback);
  };

  void ReadWhole(CefRefPtr<CefResourceHandler> handler, FetchedResource& result) {
    result.answered = true;
    CefRefPtr<CefCallback> callback = new NullCallback();
    handler->ProcessRequest(request_, callback);
    CefRefPtr<CefResponse> response = CefResponse::Create();
    int64 length = -1;
    CefString redirect;
    handler->GetResponseHeaders(response, length, redirect);
    result.status = response->GetStatus();
    result.statusText = response->GetStatusText().ToString();
    result.mimeType = response->GetMimeType().ToString();
    char buffer[64 * 1024];
    int read = 0;
    // Stops at false or at zero bytes. A handler that fills the buffer delivers 150000 bytes as
    // 65536, 65536 and 18928.
    while (handler->ReadResponse(buffer, sizeof(buffer), read, callback) && read > 0)
      result.body.append(buffer, read);
  }

  std::shared_ptr<Shared> shared_;
  CefRefPtr<CefRequest> request_;
  bool done_ = false;
  FetchedResource result_;

  IMPLEMENT_REFCOUNTING(Load);
};

ResourceFetcher::ResourceFetcher(CefRefPtr<CefResourceManager> manager)
    : shared_(std::make_shared<Shared>()) {
  shared_->manager = manager;
}

ResourceFetcher::~ResourceFetcher() = default;

std::shared_ptr<ResourceFetcher::Load> ResourceFetcher::Start(const std::string& url) {
  CefRefPtr<Load> load = new Load(shared_, url);
  CefPostTask(TID_IO, [load] { load->Begin(); });
  // The engine's reference count keeps the load alive; the shared pointer only hands it out.
  load->AddRef();
  // The deleter returns the reference added above rather than deleting, since the posted task may
  // still hold the load.
  return std::shared_ptr<Load>(load.get(), [](Load* l) { l->Release(); });
}

FetchedResource ResourceFetcher::Wait(const std::shared_ptr<Load>& load) {
  FetchedResource result;
  load->WaitDone(result);
  return result;
}
