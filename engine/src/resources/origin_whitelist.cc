/*
 * Decides whether a source origin may reach a target URL, and keeps the list of exceptions that
 * the global Cef functions edit. Those functions normalize their arguments into an entry, apply it
 * to the process-wide list and then run the registered observer, which can read the new list. Two
 * separate mutexes are used, one inside each list and one for the observer, and neither is held
 * while the observer runs. Lists travel between processes as list values, written and read back by
 * a pair of functions that must agree on their keys.
 */
#include "src/resources/origin_whitelist.h"

#include <algorithm>

#include "include/cef_origin_whitelist.h"
#include "src/resources/url_parts.h"

namespace cefengine {

namespace {

// Stored entries and the origins checked against them both pass through here, so plain string
// equality is enough later. Text from which OriginOf gets nothing is kept, in lower case.
std::string NormalizeOrigin(const std::string& origin) {
  std::string normalized = OriginOf(origin);
  return normalized.empty() ? ToLowerAscii(origin) : normalized;
}

// The leading dot keeps the match on a label boundary: for "example.com" with subdomains,
// "api.example.com" passes but "notexample.com" does not. An entry without a domain accepts every
// host.
bool HostMatches(const std::string& host, const OriginWhitelistEntry& entry) {
  if (entry.target_domain.empty() || host == entry.target_domain) return true;
  if (!entry.allow_target_subdomains) return false;
  const std::string suffix = "." + entry.target_domain;
  return host.size() > suffix.size() &&
         host.compare(host.size() - suffix.size(), suffix.size(), suffix) == 0;
}

std::mutex& ObserverLock() {
  static std::mutex lock;
  return lock;
}

// Allocated once and never deleted, so no destructor runs at process exit while another thread may
// still use it. Callers hold ObserverLock().
std::function<void()>& Observer() {
  static std::function<void()>* observer = new std::function<void()>();
  return *observer;
}

// Copies the observer under the lock and calls the copy after releasing it, so an observer may
// call SetOriginWhitelistObserver without deadlocking on the non-recursive mutex.
void NotifyObserver() {
  std::function<void()> observer;
  {
    std::lock_guard<std::mutex> guard(ObserverLock());
    observer = Observer();
  }
  if (observer) observer();
}

// Adding and removing both build their entry here, so a removal finds what was added even when the
// case differs, as with "HTTP" and "http".
OriginWhitelistEntry MakeEntry(const CefString& source_origin, const CefString& target_protocol,
                               const CefString& target_domain, bool allow_target_subdomains) {
  OriginWhitelistEntry entry;
  entry.source_origin = NormalizeOrigin(source_origin.ToString());
  entry.target_protocol = ToLowerAscii(target_protocol.ToString());
  entry.target_domain = ToLowerAscii(target_domain.ToString());
  entry.allow_target_subdomains = allow_target_subdomains;
  return entry;
}

// Renderers learn of every change that took effect.
bool ChangeBrowserWhitelist(bool (OriginWhitelist::*change)(const OriginWhitelistEntry&),
                            const OriginWhitelistEntry& entry) {
  // The list's own lock is free again when this returns, so the observer can call Entries().
  bool changed = (BrowserOriginWhitelist().*change)(entry);
  if (changed) NotifyObserver();
  return changed;
}

}  // namespace

// The subdomain flag counts too: entries that differ only in it are stored side by side, and each
// must be removed with its own flag.
bool OriginWhitelistEntry::operator==(const OriginWhitelistEntry& other) const {
  return source_origin == other.source_origin && target_protocol == other.target_protocol &&
         target_domain == other.target_domain &&
         allow_target_subdomains == other.allow_target_subdomains;
}

// An entry already present is not stored again but still gives true, so the observer runs for it
// as well. An empty domain is accepted.
bool OriginWhitelist::Add(const OriginWhitelistEntry& entry) {
  if (entry.source_origin.empty() || entry.target_protocol.empty()) return false;
  std::lock_guard<std::mutex> guard(lock_);
  if (std::find(entries_.begin(), entries_.end(), entry) == entries_.end())
    entries_.push_back(entry);
  return true;
}

// Erases the first equal entry. False means nothing matched, and then the observer is not told.
bool OriginWhitelist::Remove(const OriginWhitelistEntry& entry) {
  std::lock_guard<std::mutex> guard(lock_);
  auto it = std::find(entries_.begin(), entries_.end(), entry);
  if (it == entries_.end()) return false;
  entries_.erase(it);
  return true;
}

void OriginWhitelist::Clear() {
  std::lock_guard<std::mutex> guard(lock_);
  entries_.clear();
}

// The whole list changes under one lock, so a concurrent check sees either the old list or the new
// one. Entries are stored as given, without the checks of Add.
void OriginWhitelist::Replace(std::vector<OriginWhitelistEntry> entries) {
  std::lock_guard<std::mutex> guard(lock_);
  entries_ = std::move(entries);
}

// Returns a copy, so the caller can walk it without the lock.
std::vector<OriginWhitelistEntry> OriginWhitelist::Entries() const {
  std::lock_guard<std::mutex> guard(lock_);
  return entries_;
}

bool OriginWhitelist::IsAllowed(const std::string& source_origin,
                                const std::string& target_url) const {
  std::string source = NormalizeOrigin(source_origin);
  // The test for an empty source keeps two origins that both came out empty from counting as the
  // same.
  if (!source.empty() && source == OriginOf(target_url)) return true;
  UrlParts target = SplitUrl(target_url);
  if (!target.valid) return false;
  std::lock_guard<std::mutex> guard(lock_);
  for (const auto& entry : entries_) {
    // The source must be equal, the scheme must be equal and the host must match, all within one
    // entry; parts of different entries do not combine.
    if (entry.source_origin == source && entry.target_protocol == target.scheme &&
        HostMatches(target.host, entry)) {
      return true;
    }
  }
  return false;
}

CefRefPtr<CefListValue> OriginWhitelist::ToListValue(
    const std::vector<OriginWhitelistEntry>& entries) {
  CefRefPtr<CefListValue> list = CefListValue::Create();
  for (size_t i = 0; i < entries.size(); ++i) {
    CefRefPtr<CefDictionaryValue> item = CefDictionaryValue::Create();
    item->SetString("source", entries[i].source_origin);
    item->SetString("protocol", entries[i].target_protocol);
    item->SetString("domain", entries[i].target_domain);
    item->SetBool("subdomains", entries[i].allow_target_subdomains);
    list->SetDictionary(i, item);
  }
  return list;
}

// A null list gives no entries, and items that are not dictionaries are skipped. The strings are
// taken as sent, so the sender must have normalized them.
std::vector<OriginWhitelistEntry> OriginWhitelist::FromListValue(CefRefPtr<CefListValue> list) {
  std::vector<OriginWhitelistEntry> entries;
  for (size_t i = 0; list && i < list->GetSize(); ++i) {
    CefRefPtr<CefDictionaryValue> item = list->GetDictionary(i);
    if (!item) continue;
    OriginWhitelistEntry entry;
    entry.source_origin = item->GetString("source").ToString();
    entry.target_protocol = item->GetString("protocol").ToString();
    entry.target_domain = item->GetString("domain").ToString();
    entry.allow_target_subdomains = item->GetBool("subdomains");
    entries.push_back(entry);
  }
  return entries;
}

OriginWhitelist& BrowserOriginWhitelist() {
  static OriginWhitelist* whitelist = new OriginWhitelist();
  return *whitelist;
}

// An empty function switches the notifications off.
void SetOriginWhitelistObserver(std::function<void()> observer) {
  std::lock_guard<std::mutex> guard(ObserverLock());
  Observer() = std::move(observer);
}

}  // namespace cefengine

bool CefAddCrossOriginWhitelistEntry(const CefString& source_origin,
                                     const CefString& target_protocol,
                                     const CefString& target_domain,
                                     bool allow_target_subdomains) {
  return cefengine::ChangeBrowserWhitelist(
      &cefengine::OriginWhitelist::Add,
      cefengine::MakeEntry(source_origin, target_protocol, target_domain, allow_target_subdomains));
}

bool CefRemoveCrossOriginWhitelistEntry(const CefString& source_origin,
                                        const CefString& target_protocol,
                                        const CefString& target_domain,
                                        bool allow_target_subdomains) {
  return cefengine::ChangeBrowserWhitelist(
      &cefengine::OriginWhitelist::Remove,
      cefengine::MakeEntry(source_origin, target_protocol, target_domain, allow_target_subdomains));
}

// Notifies even when the list was already empty, and always reports success.
bool CefClearCrossOriginWhitelist() {
  cefengine::BrowserOriginWhitelist().Clear();
  cefengine::NotifyObserver();
  return true;
}
