// Answers the resource requests of browsers through an ordered list of providers.
//
// Use from a CefRequestHandler: forward OnBeforeResourceLoad and GetResourceHandler to the
// manager. Each request is offered to the providers in ascending order (equal orders in the
// order added) until one answers it with a handler; a request nobody answers goes on to the
// scheme factories and the network.
#ifndef CEF_INCLUDE_WRAPPER_CEF_RESOURCE_MANAGER_H_
#define CEF_INCLUDE_WRAPPER_CEF_RESOURCE_MANAGER_H_

#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "include/base/cef_callback.h"
#include "include/base/cef_ref_counted.h"
#include "include/base/cef_weak_ptr.h"
#include "include/cef_request_handler.h"
#include "include/wrapper/cef_helpers.h"

// Created on any thread; everything else on the IO thread. Dies on the IO thread.
class CefResourceManager
    : public base::RefCountedThreadSafe<CefResourceManager, CefDeleteOnIOThread> {
 public:
  // Gives the URL that providers match against.
  typedef base::Callback<std::string(const std::string& /*url*/)> UrlFilter;
  // Gives the MIME type of a URL.
  typedef base::Callback<std::string(const std::string& /*url*/)> MimeTypeResolver;

 private:
  struct ProviderEntry;
  struct RequestState;
  typedef std::list<std::unique_ptr<ProviderEntry>> ProviderEntryList;

 public:
  // One request as a provider sees it.
  class Request : public base::RefCountedThreadSafe<Request, CefDeleteOnIOThread> {
   public:
    // The filtered URL.
    std::string url() const;
    // The browser's request; do not change it.
    CefRefPtr<CefRequest> request() const;
    UrlFilter url_filter() const;
    MimeTypeResolver mime_type_resolver() const;

    // Answers the request (a null |handler| passes it to the next provider). Any thread; only
    // the first Continue or Stop counts. A Request dropped unanswered continues with none.
    void Continue(CefRefPtr<CefResourceHandler> handler);
    // Ends the search: no later provider is asked and no handler answers.
    void Stop();

   private:
    friend class CefResourceManager;
    friend class base::RefCountedThreadSafe<Request, CefDeleteOnIOThread>;
    friend struct CefDeleteOnThread<TID_IO>;

    explicit Request(std::unique_ptr<RequestState> state);
    ~Request();

    // Takes the state back for the manager; null once answered.
    std::unique_ptr<RequestState> TakeState();
    static void Answer(std::unique_ptr<RequestState> state, bool stop,
                       CefRefPtr<CefResourceHandler> handler);

    mutable std::mutex lock_;
    std::unique_ptr<RequestState> state_;
    const std::string url_;
    const CefRefPtr<CefRequest> request_;
    const UrlFilter url_filter_;
    const MimeTypeResolver mime_type_resolver_;
  };

  // Called on the IO thread; the manager deletes it when it is removed or the manager dies.
  class Provider {
   public:
    virtual ~Provider() = default;
    // Return true when the provider will answer |request| (now or later, with Continue or
    // Stop); false passes it on at once.
    virtual bool OnRequest(scoped_refptr<Request> request) = 0;
    // A request this provider took was cancelled before it answered.
    virtual void OnRequestCanceled(scoped_refptr<Request> /*request*/) {}
  };

  CefResourceManager();

  // |url| exactly: the content with the MIME type.
  void AddContentProvider(const std::string& url, const std::string& content,
                          const std::string& mime_type, int order,
                          const std::string& identifier);
  // URLs below |url_path|: files below |directory_path|.
  void AddDirectoryProvider(const std::string& url_path, const std::string& directory_path,
                            int order, const std::string& identifier);
  // Takes ownership of |provider|.
  void AddProvider(Provider* provider, int order, const std::string& identifier);
  void RemoveProviders(const std::string& identifier);
  void RemoveAllProviders();

  // A null callback restores the default: the URL without query and fragment.
  void SetUrlFilter(const UrlFilter& filter);
  // A null callback restores the default: the type of the URL's file extension, else
  // "text/html".
  void SetMimeTypeResolver(const MimeTypeResolver& resolver);

  // IO thread.
  cef_return_value_t OnBeforeResourceLoad(CefRefPtr<CefBrowser> browser,
                                          CefRefPtr<CefFrame> frame,
                                          CefRefPtr<CefRequest> request,
                                          CefRefPtr<CefRequestCallback> callback);
  CefRefPtr<CefResourceHandler> GetResourceHandler(CefRefPtr<CefBrowser> browser,
                                                   CefRefPtr<CefFrame> frame,
                                                   CefRefPtr<CefRequest> request);

 private:
  friend class base::RefCountedThreadSafe<CefResourceManager, CefDeleteOnIOThread>;
  friend struct CefDeleteOnThread<TID_IO>;

  ~CefResourceManager();

  void AddProviderOnIOThread(std::unique_ptr<ProviderEntry> entry);
  void RemoveProvidersOnIOThread(const std::string& identifier, bool all);
  void EraseEntryIfDone(ProviderEntryList::iterator entry);

  // Offers the request to the providers from its current position on. True when one took
  // it (its answer comes later); false when none did.
  bool OfferToProviders(std::unique_ptr<RequestState>& state);
  void OnAnswer(std::unique_ptr<RequestState> state, bool stop,
                CefRefPtr<CefResourceHandler> handler);
  void Finish(std::unique_ptr<RequestState> state, CefRefPtr<CefResourceHandler> handler);

  ProviderEntryList providers_;
  UrlFilter url_filter_;
  MimeTypeResolver mime_type_resolver_;
  // Handlers found for requests whose OnBeforeResourceLoad has answered, by request id.
  std::map<uint64_t, CefRefPtr<CefResourceHandler>> pending_handlers_;

  base::WeakPtrFactory<CefResourceManager> weak_ptr_factory_;
};

#endif  // CEF_INCLUDE_WRAPPER_CEF_RESOURCE_MANAGER_H_
