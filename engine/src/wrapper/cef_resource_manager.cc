/*
 * Lets a list of providers answer resource loads, one after another. OnBeforeResourceLoad builds a
 * state for the load and offers it to the providers in order, wrapped in a Request that may be
 * answered at once or later, from another thread too. The answer is posted to the IO thread, where
 * it ends the search or moves it to the next provider. A found handler waits under the request's
 * identifier until GetResourceHandler fetches it. The provider list, the filters and the waiting
 * handlers have no lock, so calls that change them post tasks to the IO thread.
 */
#include "include/wrapper/cef_resource_manager.h"

#include <algorithm>

#include "include/base/cef_bind.h"
#include "include/cef_parser.h"
#include "include/cef_stream.h"
#include "include/wrapper/cef_closure_task.h"
#include "include/wrapper/cef_stream_resource_handler.h"

namespace {

// Cuts at whichever mark comes first: "a/b.js?v=2#top" gives "a/b.js". A URL with neither comes
// back unchanged.
std::string StripQueryAndFragment(const std::string& url) {
  size_t end = url.find_first_of("?#");
  return end == std::string::npos ? url : url.substr(0, end);
}

std::string DefaultUrlFilter(const std::string& url) { return StripQueryAndFragment(url); }

std::string DefaultMimeType(const std::string& url) {
  std::string path = StripQueryAndFragment(url);
  size_t slash = path.rfind('/');
  size_t dot = path.rfind('.');
  // The dot must follow the last slash, or it belongs to a folder: "a/b.css" gives "css", while
  // "v1.2/readme" falls through to text/html, as does an extension without a known type.
  if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) {
    std::string type = CefGetMimeType(path.substr(dot + 1)).ToString();
    if (!type.empty()) return type;
  }
  return "text/html";
}

// Answers one URL with fixed content.
class ContentProvider : public CefResourceManager::Provider {
 public:
  ContentProvider(const std::string& url, const std::string& content,
                  const std::string& mime_type)
      : url_(url), content_(content), mime_type_(mime_type) {}

  bool OnRequest(scoped_refptr<CefResourceManager::Request> request) override {
    if (request->url() != url_) return false;
    CefRefPtr<CefStreamReader> stream =
        CefStreamReader::CreateForData(const_cast<char*>(content_.data()), content_.size());
    request->Continue(new CefStreamResourceHandler(mime_type_, stream));
    return true;
  }

 private:
  const std::string url_;
  const std::string content_;
  const std::string mime_type_;
};

// Answers the URLs below a path with the files below a folder, never outside it.
class DirectoryProvider : public CefResourceManager::Provider {
 public:
  DirectoryProvider(const std::string& url_path, const std::string& directory_path)
      : url_path_(WithSlash(url_path)), directory_path_(WithSlash(directory_path)) {}

  bool OnRequest(scoped_refptr<CefResourceManager::Request> request) override {
    const std::string url = request->url();
    // The slash added by WithSlash keeps the match on a folder border: "x/app" becomes "x/app/",
    // which "x/apple/a.js" does not start with.
    if (url.compare(0, url_path_.size(), url_path_) != 0) return false;
    std::string relative = url.substr(url_path_.size());
    if (!IsInside(relative)) return false;
    std::string file = directory_path_ + relative;
    // Opening a file may block, so it is done on the file thread. The task's reference keeps
    // |request| alive after OnRequest has returned.
    CefPostTask(TID_FILE, std::function<void()>([request, file] {
                  CefRefPtr<CefStreamReader> stream = CefStreamReader::CreateForFile(file);
                  if (!stream) {
                    // A file that cannot be opened passes the request on to the next provider.
                    request->Continue(nullptr);
                    return;
                  }
                  std::string mime_type = request->mime_type_resolver().Run(request->url());
                  request->Continue(new CefStreamResourceHandler(mime_type, stream));
                }));
    return true;
  }

 private:
  static std::string WithSlash(const std::string& path) {
    return !path.empty() && path.back() == '/' ? path : path + "/";
  }

  // A relative path that stays inside the folder: no "..", no absolute part.
  static bool IsInside(const std::string& relative) {
    if (relative.empty() || relative[0] == '/' || relative.find('\\') != std::string::npos)
      return false;
    size_t start = 0;
    // Checks the parts between slashes one by one: "a/../b" fails at its second part, while
    // "a/..b" passes because a part must equal ".." to be refused.
    while (start <= relative.size()) {
      size_t end = relative.find('/', start);
      std::string part = relative.substr(start, end == std::string::npos ? std::string::npos
                                                                         : end - start);
      if (part == "..") return false;
      if (end == std::string::npos) break;
      start = end + 1;
    }
    return true;
  }

  const std::string url_path_;
  const std::string directory_path_;
};

}  // namespace

// Once marked for deletion, an entry gets no new requests but stays until |pending| is back to 0,
// because waiting requests hold iterators to it.
struct CefResourceManager::ProviderEntry {
  std::unique_ptr<Provider> provider;
  int order = 0;
  std::string identifier;
  // Requests given to the provider and not answered yet.
  int pending = 0;
  bool deletion_pending = false;
};

// What is needed to go on with one load. It has a single owner at a time: the loop in
// OfferToProviders, a Request, or an answer on its way to OnAnswer.
struct CefResourceManager::RequestState {
  base::WeakPtr<CefResourceManager> manager;
  CefRefPtr<CefRequestCallback> callback;
  std::string url;
  CefRefPtr<CefRequest> request;
  UrlFilter url_filter;
  MimeTypeResolver mime_type_resolver;
  // The provider asked now, or the next one to ask.
  ProviderEntryList::iterator position;
  // Whether the entry at |position| counts this request as pending.
  bool in_provider = false;
};

CefResourceManager::Request::Request(std::unique_ptr<RequestState> state)
    : url_(state->url),
      request_(state->request),
      url_filter_(state->url_filter),
      mime_type_resolver_(state->mime_type_resolver) {
  // Moved in the body, after the initializers have read through |state|. Their copies let the
  // getters work even after the state has been taken.
  state_ = std::move(state);
}

CefResourceManager::Request::~Request() {
  // Dropped unanswered: on to the next provider.
  Answer(TakeState(), false, nullptr);
}

std::string CefResourceManager::Request::url() const { return url_; }

CefRefPtr<CefRequest> CefResourceManager::Request::request() const { return request_; }

CefResourceManager::UrlFilter CefResourceManager::Request::url_filter() const {
  return url_filter_;
}

CefResourceManager::MimeTypeResolver CefResourceManager::Request::mime_type_resolver() const {
  return mime_type_resolver_;
}

void CefResourceManager::Request::Continue(CefRefPtr<CefResourceHandler> handler) {
  Answer(TakeState(), false, handler);
}

void CefResourceManager::Request::Stop() { Answer(TakeState(), true, nullptr); }

// Hands the state to the first caller and null to later ones, so a second Continue or Stop, or the
// destructor after an answer, does nothing. The lock settles it between threads.
std::unique_ptr<CefResourceManager::RequestState> CefResourceManager::Request::TakeState() {
  std::lock_guard<std::mutex> guard(lock_);
  return std::move(state_);
}

void CefResourceManager::Request::Answer(std::unique_ptr<RequestState> state, bool stop,
                                         CefRefPtr<CefResourceHandler> handler) {
  if (!state) return;
  // The answer always goes through the IO queue, so that it never runs inside OnRequest.
  auto holder = std::make_shared<std::unique_ptr<RequestState>>(std::move(state));
  // std::function needs a copyable callable and a unique_ptr is not copyable, hence the shared
  // holder.
  CefPostTask(TID_IO, std::function<void()>([holder, stop, handler] {
                std::unique_ptr<RequestState> state = std::move(*holder);
                if (CefResourceManager* manager = state->manager.get()) {
                  manager->OnAnswer(std::move(state), stop, handler);
                } else {
                  state->callback->Continue(true);
                }
              }));
}

CefResourceManager::CefResourceManager() : weak_ptr_factory_(this) {}

// On the IO thread while it runs; on the last holder's thread once the engine has stopped.
CefResourceManager::~CefResourceManager() { weak_ptr_factory_.InvalidateWeakPtrs(); }

void CefResourceManager::AddContentProvider(const std::string& url, const std::string& content,
                                            const std::string& mime_type, int order,
                                            const std::string& identifier) {
  AddProvider(new ContentProvider(url, content, mime_type), order, identifier);
}

void CefResourceManager::AddDirectoryProvider(const std::string& url_path,
                                              const std::string& directory_path, int order,
                                              const std::string& identifier) {
  AddProvider(new DirectoryProvider(url_path, directory_path), order, identifier);
}

// Takes ownership of |provider|. If the task cannot be posted, the entry and its provider are
// destroyed with the last holder.
void CefResourceManager::AddProvider(Provider* provider, int order,
                                     const std::string& identifier) {
  if (!provider) return;
  auto entry = std::make_shared<std::unique_ptr<ProviderEntry>>(new ProviderEntry());
  (*entry)->provider.reset(provider);
  (*entry)->order = order;
  (*entry)->identifier = identifier;
  scoped_refptr<CefResourceManager> self = this;
  if (!CefPostTask(TID_IO, std::function<void()>([self, entry] {
                     self->AddProviderOnIOThread(std::move(*entry));
                   }))) {
    LOG(ERROR) << "Resource provider dropped: the IO thread does not run";
  }
}

void CefResourceManager::AddProviderOnIOThread(std::unique_ptr<ProviderEntry> entry) {
  CEF_REQUIRE_IO_THREAD();
  // Inserts before the first higher order, so equal orders keep the sequence in which they were
  // added: a new 5 in 0, 5, 10 lands between 5 and 10.
  auto position = std::find_if(providers_.begin(), providers_.end(),
                               [&](const auto& other) { return other->order > entry->order; });
  providers_.insert(position, std::move(entry));
}

void CefResourceManager::RemoveProviders(const std::string& identifier) {
  scoped_refptr<CefResourceManager> self = this;
  CefPostTask(TID_IO, std::function<void()>(
                          [self, identifier] { self->RemoveProvidersOnIOThread(identifier, false); }));
}

void CefResourceManager::RemoveAllProviders() {
  scoped_refptr<CefResourceManager> self = this;
  CefPostTask(TID_IO, std::function<void()>(
                          [self] { self->RemoveProvidersOnIOThread(std::string(), true); }));
}

void CefResourceManager::RemoveProvidersOnIOThread(const std::string& identifier, bool all) {
  CEF_REQUIRE_IO_THREAD();
  for (auto it = providers_.begin(); it != providers_.end();) {
    // Steps on first, since EraseEntryIfDone may erase |current| and invalidate its iterator.
    auto current = it++;
    if (all || (*current)->identifier == identifier) {
      (*current)->deletion_pending = true;
      EraseEntryIfDone(current);
    }
  }
}

// |entry| may be invalid afterwards, so callers move their own iterator past it first.
void CefResourceManager::EraseEntryIfDone(ProviderEntryList::iterator entry) {
  if ((*entry)->deletion_pending && (*entry)->pending == 0) providers_.erase(entry);
}

void CefResourceManager::SetUrlFilter(const UrlFilter& filter) {
  scoped_refptr<CefResourceManager> self = this;
  // Loads already started keep the filter copied into their state. A null filter brings back the
  // default.
  CefPostTask(TID_IO, std::function<void()>([self, filter] { self->url_filter_ = filter; }));
}

void CefResourceManager::SetMimeTypeResolver(const MimeTypeResolver& resolver) {
  scoped_refptr<CefResourceManager> self = this;
  CefPostTask(TID_IO,
              std::function<void()>([self, resolver] { self->mime_type_resolver_ = resolver; }));
}

// RV_CONTINUE means that no provider took the request, and the callback is then not run.
// RV_CONTINUE_ASYNC leaves the load waiting for the callback.
cef_return_value_t CefResourceManager::OnBeforeResourceLoad(
    CefRefPtr<CefBrowser> /*browser*/, CefRefPtr<CefFrame> /*frame*/,
    CefRefPtr<CefRequest> request, CefRefPtr<CefRequestCallback> callback) {
  CEF_REQUIRE_IO_THREAD();
  auto state = std::make_unique<RequestState>();
  state->manager = weak_ptr_factory_.GetWeakPtr();
  state->callback = callback;
  state->request = request;
  state->url_filter =
      url_filter_.is_null() ? UrlFilter(base::Bind(&DefaultUrlFilter)) : url_filter_;
  state->mime_type_resolver = mime_type_resolver_.is_null()
                                  ? MimeTypeResolver(base::Bind(&DefaultMimeType))
                                  : mime_type_resolver_;
  state->url = state->url_filter.Run(request->GetURL().ToString());
  state->position = providers_.begin();
  return OfferToProviders(state) ? RV_CONTINUE_ASYNC : RV_CONTINUE;
}

// Asks the providers from |position| on. True means the state has been given away and |state| is
// null; false means the list is exhausted and the caller still owns the state, hence the
// reference.
bool CefResourceManager::OfferToProviders(std::unique_ptr<RequestState>& state) {
  while (state->position != providers_.end()) {
    auto position = state->position;
    ProviderEntry* entry = position->get();
    if (entry->deletion_pending) {
      ++state->position;
      continue;
    }
    // Counted before the call, so that the entry and the iterator in the state stay valid while
    // the provider holds the request.
    ++entry->pending;
    state->in_provider = true;
    scoped_refptr<Request> request = new Request(std::move(state));
    bool taken = entry->provider->OnRequest(request);
    if (taken) return true;
    // Taking the state back also disarms the refused Request: a reference kept by the provider can
    // no longer answer.
    state = request->TakeState();
    // Answered inside OnRequest although refused: the answer is on its way.
    if (!state) return true;
    --entry->pending;
    state->in_provider = false;
    ++state->position;
    EraseEntryIfDone(position);
  }
  return false;
}

void CefResourceManager::OnAnswer(std::unique_ptr<RequestState> state, bool stop,
                                  CefRefPtr<CefResourceHandler> handler) {
  CEF_REQUIRE_IO_THREAD();
  if (state->in_provider) {
    auto position = state->position;
    --(*position)->pending;
    state->in_provider = false;
    ++state->position;
    EraseEntryIfDone(position);
  }
  // Stop ends the search without a handler; a null handler without stop goes on to the next
  // provider.
  if (stop || handler) {
    Finish(std::move(state), handler);
    return;
  }
  if (!OfferToProviders(state)) Finish(std::move(state), nullptr);
}

void CefResourceManager::Finish(std::unique_ptr<RequestState> state,
                                CefRefPtr<CefResourceHandler> handler) {
  // Stored before the callback runs, because continuing the load can lead to GetResourceHandler
  // for the same identifier.
  if (handler) pending_handlers_[state->request->GetIdentifier()] = handler;
  state->callback->Continue(true);
}

// Hands out the handler once and forgets it; null when no provider supplied one.
CefRefPtr<CefResourceHandler> CefResourceManager::GetResourceHandler(
    CefRefPtr<CefBrowser> /*browser*/, CefRefPtr<CefFrame> /*frame*/,
    CefRefPtr<CefRequest> request) {
  CEF_REQUIRE_IO_THREAD();
  auto it = pending_handlers_.find(request->GetIdentifier());
  if (it == pending_handlers_.end()) return nullptr;
  CefRefPtr<CefResourceHandler> handler = it->second;
  pending_handlers_.erase(it);
  return handler;
}
