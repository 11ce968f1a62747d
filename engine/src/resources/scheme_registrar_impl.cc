/*
 * Collects the custom schemes an application declares and answers questions about them from a map
 * under a mutex. RegisterCustomSchemes hands the application a registrar, whose AddCustomScheme
 * fills the map; the two query functions read it from then on. Names are folded to lower case on
 * the way in and on lookup, so case does not matter.
 */
#include "src/resources/scheme_registrar_impl.h"

#include <map>
#include <mutex>
#include <set>

#include "src/resources/url_parts.h"

namespace cefengine {

namespace {

std::mutex& SchemesLock() {
  static std::mutex lock;
  return lock;
}

// Every registered custom scheme, with whether it is standard (scheme://host/path).
std::map<std::string, bool>& Schemes() {
  static auto* schemes = new std::map<std::string, bool>();
  return *schemes;
}

bool IsBuiltInScheme(const std::string& scheme) {
  static const std::set<std::string> built_in = {"http", "https", "file", "ftp", "about",
                                                 "data", "blob", "javascript", "ws", "wss"};
  return built_in.count(scheme) > 0;
}

}  // namespace

bool SchemeRegistrarImpl::AddCustomScheme(const CefString& scheme_name, bool is_standard,
                                          bool /*is_local*/, bool /*is_display_isolated*/) {
  std::string scheme = ToLowerAscii(scheme_name.ToString());
  if (scheme.empty() || IsBuiltInScheme(scheme)) return false;
  std::lock_guard<std::mutex> guard(SchemesLock());
  // insert does not overwrite: a second registration of a scheme returns false and the first one's
  // standard flag stays.
  return Schemes().insert({scheme, is_standard}).second;
}

void RegisterCustomSchemes(CefRefPtr<CefApp> application) {
  if (!application) return;
  CefRefPtr<SchemeRegistrarImpl> registrar = new SchemeRegistrarImpl();
  application->OnRegisterCustomSchemes(registrar.get());
}

bool IsCustomScheme(const std::string& scheme) {
  std::lock_guard<std::mutex> guard(SchemesLock());
  return Schemes().count(ToLowerAscii(scheme)) > 0;
}

bool IsStandardScheme(const std::string& scheme) {
  // Narrower than the list in IsBuiltInScheme: file, about, data, blob and javascript are built in
  // but not standard.
  static const std::set<std::string> built_in = {"http", "https", "ftp", "ws", "wss"};
  std::string lower = ToLowerAscii(scheme);
  if (built_in.count(lower) > 0) return true;
  std::lock_guard<std::mutex> guard(SchemesLock());
  auto it = Schemes().find(lower);
  return it != Schemes().end() && it->second;
}

void ClearCustomSchemes() {
  std::lock_guard<std::mutex> guard(SchemesLock());
  Schemes().clear();
}

}  // namespace cefengine
