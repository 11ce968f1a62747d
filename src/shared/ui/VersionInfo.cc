/*
 * Keeps the process's two version records and turns a record into a dictionary for the pages. The
 * launcher's record is constant, while the bootstrap's stays empty until SetBootstrap stores one.
 */
#include "shared/ui/VersionInfo.h"

#include <utility>

#ifndef LAUNCHER_COMMIT
#define LAUNCHER_COMMIT "0000000000000000000000000000000000000000"
#endif

namespace {

// Both records are namespace-scope objects, so static initialisers elsewhere must not read them:
// the order of construction across source files is not defined.
const VersionInfo launcher("2.1.1433", LAUNCHER_COMMIT, "2018-09-26T13:56:11Z");
boost::optional<VersionInfo> bootstrap;

}  // namespace

VersionInfo::VersionInfo(std::string name, std::string commit, std::string time)
    : name(std::move(name)), commit(std::move(commit)), time(std::move(time)) {}

CefRefPtr<CefDictionaryValue> VersionInfo::Serialize() const {
  CefRefPtr<CefDictionaryValue> dictionary = CefDictionaryValue::Create();
  dictionary->SetString("name", name);
  dictionary->SetString("commit", commit);
  dictionary->SetString("time", time);
  return dictionary;
}

const VersionInfo& VersionInfo::GetLauncher() {
  return launcher;
}

boost::optional<VersionInfo> VersionInfo::GetBootstrap() {
  return bootstrap;
}

void VersionInfo::SetBootstrap(VersionInfo info) {
  bootstrap = std::move(info);
}
