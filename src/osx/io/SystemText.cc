/*
 * Scans a kernel release and the locale variables as plain text, yielding a version and language
 * tags. Malformed input gives zeros or no tag instead of an error. No state is kept between calls.
 */
#include "osx/io/SystemText.h"

#include <cctype>
#include <optional>

#include <boost/algorithm/string/classification.hpp>
#include <boost/algorithm/string/split.hpp>

namespace SystemText {

namespace {

// Empty text fails. The loop reads unsigned char because the cctype predicates are undefined for
// negative values.
bool AllOf(const std::string& text, int (*predicate)(int)) {
  for (unsigned char c : text) {
    if (!predicate(c)) return false;
  }
  return !text.empty();
}

// A region is two letters ("US") or three digits ("419"); four letters are a script.
bool IsRegion(const std::string& component) {
  return (component.size() == 2 && AllOf(component, std::isalpha)) ||
         (component.size() == 3 && AllOf(component, std::isdigit));
}

std::optional<std::string> LanguageTag(std::string entry) {
  entry = entry.substr(0, entry.find_first_of(".@"));
  if (entry.empty() || entry == "C" || entry == "POSIX") return std::nullopt;
  std::vector<std::string> components;
  boost::split(components, entry, boost::is_any_of("_-"));
  if (components.front().empty()) return std::nullopt;
  // "zh_Hant_TW" gives "zh-TW"; "zh_Hant" ends in no region and gives "zh".
  if (components.size() > 1 && IsRegion(components.back()))
    return components.front() + "-" + components.back();
  return components.front();
}

}  // namespace

std::string VersionFromRelease(const std::string& release) {
  long numbers[3] = {0, 0, 0};
  size_t position = 0;
  for (long& number : numbers) {
    size_t end = position;
    while (end < release.size() && std::isdigit(static_cast<unsigned char>(release[end]))) ++end;
    // Nine digits fit even a 32-bit long, so stol can't overflow; a longer run leaves this number
    // and the later ones 0.
    if (end == position || end - position > 9) break;
    number = std::stol(release.substr(position, end - position));
    if (end >= release.size() || release[end] != '.') break;
    position = end + 1;
  }
  return std::to_string(numbers[0]) + "." + std::to_string(numbers[1]) + "." +
         std::to_string(numbers[2]);
}

std::vector<std::string> LanguagesFromEnvironment(const char* language, const char* lang) {
  std::vector<std::string> entries;
  // LANG is consulted only when LANGUAGE is null or empty: LANGUAGE "C" gives an empty list even
  // if LANG names a language.
  if (language && *language)
    boost::split(entries, language, boost::is_any_of(":"));
  else if (lang && *lang)
    entries.push_back(lang);

  std::vector<std::string> languages;
  for (const std::string& entry : entries) {
    if (std::optional<std::string> tag = LanguageTag(entry)) languages.push_back(*tag);
  }
  return languages;
}

}  // namespace SystemText
