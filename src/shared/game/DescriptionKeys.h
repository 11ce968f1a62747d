#ifndef SHARED_GAME_DESCRIPTIONKEYS_H_
#define SHARED_GAME_DESCRIPTIONKEYS_H_

#include <cstdint>
#include <string>

#include <boost/optional.hpp>

#include "include/cef_values.h"

// Keys of a version description read without a type test: an absent key
// gives none, a present one of another type reads as 0 or the empty string.

// The engine's integer widened with its sign.
boost::optional<uint64_t> OptionalSizeKey(CefRefPtr<CefDictionaryValue> dictionary,
                                          const char* key);
boost::optional<std::string> OptionalStringKey(CefRefPtr<CefDictionaryValue> dictionary,
                                               const char* key);

#endif  // SHARED_GAME_DESCRIPTIONKEYS_H_
