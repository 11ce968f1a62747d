// Loads URLs through a resource manager the way the engine's loading path does: the request
// goes to the manager on the IO thread, and once it is answered the handler's response is read
// out whole. The engine threads must run (the test's own).
#ifndef TESTS_SUPPORT_UI_RESOURCEFETCHER_H_
#define TESTS_SUPPORT_UI_RESOURCEFETCHER_H_

#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "include/wrapper/cef_resource_manager.h"

struct FetchedResource {
  // A provider supplied a handler.
  bool answered = false;
  int status = 0;
  std::string statusText;
  std::string mimeType;
  std::string body;
  // 0 for the first load of this fetcher to be answered, then 1, ...
  int order = -1;
};

class ResourceFetcher {
 public:
  class Load;

  explicit ResourceFetcher(CefRefPtr<CefResourceManager> manager);
  ~ResourceFetcher();

  // Hands |url| to the manager on the IO thread; the answer comes later.
  std::shared_ptr<Load> Start(const std::string& url);
  // The answer to |load|, waiting for it (a generous time-out; a load that never ends gives
  // order -1).
  FetchedResource Wait(const std::shared_ptr<Load>& load);
  FetchedResource Fetch(const std::string& url) { return Wait(Start(url)); }

 private:
  struct Shared;
  std::shared_ptr<Shared> shared_;
};

#endif  // TESTS_SUPPORT_UI_RESOURCEFETCHER_H_
