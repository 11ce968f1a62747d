/*
 * Looks up single keys of a CEF dictionary, so that a caller can tell an absent key, or a null
 * dictionary, from a zero or empty value.
 */
#include "shared/game/DescriptionKeys.h"

boost::optional<uint64_t> OptionalSizeKey(CefRefPtr<CefDictionaryValue> dictionary,
                                          const char* key) {
  if (!dictionary || !dictionary->HasKey(key))
    return boost::none;
  // A negative integer wraps: -1 becomes 2^64 - 1.
  return static_cast<uint64_t>(static_cast<int64_t>(dictionary->GetInt(key)));
}

boost::optional<std::string> OptionalStringKey(CefRefPtr<CefDictionaryValue> dictionary,
                                               const char* key) {
  if (!dictionary || !dictionary->HasKey(key))
    return boost::none;
  return dictionary->GetString(key).ToString();
}
