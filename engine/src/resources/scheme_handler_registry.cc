/*
 * Keeps the scheme handler factories in one map, keyed by a pair of lower-case scheme and host and
 * guarded by one mutex. Registering writes an entry under a folded key; a lookup splits the URL
 * and searches with the pieces. A handler is created only after the lookup has dropped the lock,
 * so a factory may use the registry from inside its Create.
 */
#include "src/resources/scheme_handler_registry.h"

#include <map>
#include <mutex>
#include <utility>

#include "src/resources/url_parts.h"

namespace cefengine {

namespace {

typedef std::map<std::pair<std::string, std::string>, CefRefPtr<CefSchemeHandlerFactory>>
    FactoryMap;

std::mutex& RegistryLock() {
  static std::mutex lock;
  return lock;
}

FactoryMap& Factories() {
  static FactoryMap* factories = new FactoryMap();
  return *factories;
}

}  // namespace

CefRefPtr<CefSchemeHandlerFactory> FindSchemeHandlerFactory(const std::string& url) {
  UrlParts parts = SplitUrl(url);
  if (!parts.valid) return nullptr;
  std::lock_guard<std::mutex> guard(RegistryLock());
  auto exact = Factories().find({parts.scheme, parts.host});
  if (exact != Factories().end()) return exact->second;
  auto any = Factories().find({parts.scheme, std::string()});
  return any != Factories().end() ? any->second : nullptr;
}

CefRefPtr<CefResourceHandler> CreateSchemeHandler(CefRefPtr<CefBrowser> browser,
                                                  CefRefPtr<CefFrame> frame,
                                                  CefRefPtr<CefRequest> request) {
  std::string url = request->GetURL().ToString();
  CefRefPtr<CefSchemeHandlerFactory> factory = FindSchemeHandlerFactory(url);
  if (!factory) return nullptr;
  return factory->Create(browser, frame, SplitUrl(url).scheme, request);
}

}  // namespace cefengine

bool CefRegisterSchemeHandlerFactory(const CefString& scheme_name, const CefString& domain_name,
                                     CefRefPtr<CefSchemeHandlerFactory> factory) {
  std::string scheme = cefengine::ToLowerAscii(scheme_name.ToString());
  if (scheme.empty()) return false;
  std::pair<std::string, std::string> key(scheme, cefengine::ToLowerAscii(domain_name.ToString()));
  std::lock_guard<std::mutex> guard(cefengine::RegistryLock());
  // A null factory removes the entry, and the result is true even when there was none.
  if (factory)
    cefengine::Factories()[key] = factory;
  else
    cefengine::Factories().erase(key);
  return true;
}

bool CefClearSchemeHandlerFactories() {
  // Declared outside the locked block so that the factories are released after the lock is
  // dropped; a destructor that came back to the registry would otherwise deadlock.
  cefengine::FactoryMap released;
  {
    std::lock_guard<std::mutex> guard(cefengine::RegistryLock());
    released.swap(cefengine::Factories());
  }
  return true;
}
