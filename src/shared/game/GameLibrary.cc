/*
 * Turns one element of a version's library list into a GameLibrary, then answers where its jar is
 * fetched, which digest it should have and which of its entries are unpacked. The jar path built
 * from the coordinates is the base for the rest: it becomes relativePath, and URLs are completed
 * with it. With a "downloads" object, size, sha1 and url must be given there and are stored as
 * they stand. Without one, size and sha1 stay empty, and GetURL and GetExpectedSha1 fill the gaps
 * from the repository when they are called.
 */
#include "shared/game/GameLibrary.h"

#include <algorithm>
#include <utility>

#include <boost/algorithm/string/classification.hpp>
#include <boost/algorithm/string/replace.hpp>
#include <boost/algorithm/string/split.hpp>

#include "include/base/cef_logging.h"
#include "shared/game/ExpectedSha1.h"
#include "shared/game/LaunchErrors.h"
#include "shared/io/Settings.h"

namespace {

// Sets the error and yields the empty result together, so a failed check in Create is a single
// return statement and cannot leave `error` untouched by accident.
boost::optional<GameLibrary> Corrupt(boost::optional<LaunchError>& error,
                                     const std::string& details) {
  error = LaunchError(LaunchErrors::CORRUPT_VERSION).WithDetails(details);
  return boost::none;
}

// A ".." element anywhere in the text would climb out of the libraries folder.
bool ClimbsOut(const std::string& part) {
  // Whole pieces are compared, not substrings: "../x" splits into ".." and "x" and is caught,
  // while a version such as "1..2" is one piece and passes.
  std::vector<std::string> pieces;
  boost::split(pieces, part, boost::is_any_of("/"));
  return std::find(pieces.begin(), pieces.end(), "..") != pieces.end();
}

}  // namespace

GameLibrary::GameLibrary(boost::filesystem::path relativePath,
                         bool native,
                         std::vector<std::string> extractExcludes,
                         boost::optional<uint64_t> size,
                         boost::optional<std::string> sha1,
                         boost::optional<std::string> url)
    : relativePath(std::move(relativePath)),
      native(native),
      extractExcludes(std::move(extractExcludes)),
      size(size),
      sha1(std::move(sha1)),
      url(std::move(url)) {}

// Checks run in a fixed order and the first failure returns, so the order decides which problem is
// reported. The name is read first because the later messages quote it.
boost::optional<GameLibrary> GameLibrary::Create(CefRefPtr<CefDictionaryValue> dictionary,
                                                 boost::optional<LaunchError>& error) {
  // An element of the page's list that is no dictionary has no name either.
  if (!dictionary || !dictionary->HasKey("name") || dictionary->GetType("name") != VTYPE_STRING)
    return Corrupt(error, "Missing or invalid type for libraries[*].name (should be string)");
  const std::string name = dictionary->GetString("name").ToString();
  const std::string inLibrary = " in library " + name;

  std::string classifier;
  if (dictionary->HasKey("classifier")) {
    if (dictionary->GetType("classifier") != VTYPE_STRING) {
      return Corrupt(error, "Invalid type for libraries[*].classifier (should be string)" +
                                inLibrary);
    }
    classifier = dictionary->GetString("classifier").ToString();
  }

  // The classifier alone decides this. A classifier that is present but empty counts as none, so
  // such a library takes the "artifact" branch further down.
  const bool native = !classifier.empty();
  std::vector<std::string> extractExcludes;
  // For a library without a classifier "extract" is not looked at, so even a wrong type there is
  // no error.
  if (native && dictionary->HasKey("extract")) {
    if (dictionary->GetType("extract") != VTYPE_DICTIONARY)
      return Corrupt(error, "Invalid type for libraries[*].extract (should be object)" + inLibrary);
    CefRefPtr<CefDictionaryValue> extract = dictionary->GetDictionary("extract");
    if (extract->HasKey("exclude")) {
      if (extract->GetType("exclude") != VTYPE_LIST) {
        return Corrupt(error, "Invalid type for libraries[*].extract.exclude' (should be array)" +
                                  inLibrary);
      }
      CefRefPtr<CefListValue> excludes = extract->GetList("exclude");
      for (size_t i = 0; i < excludes->GetSize(); ++i)
        extractExcludes.push_back(excludes->GetString(i).ToString());
    }
  }

  // This comes before "downloads" is examined, so an element with unusable coordinates is left out
  // quietly even if its downloads are malformed too. `error` must stay untouched here, since that
  // is how the caller tells "skip" from "corrupt".
  const std::string relativePath = CreatePathFromCoordinates(name, classifier);
  if (relativePath.empty())
    return boost::none;

  boost::optional<uint64_t> size;
  boost::optional<std::string> sha1;
  boost::optional<std::string> url;
  // In this form "url" is only the base of a repository and the jar path is appended. No separator
  // is put between them, so the base has to end with its own slash: "repo/" and "a/b/1/b-1.jar"
  // give "repo/a/b/1/b-1.jar". Without "url" the field stays empty and GetURL chooses the default
  // repository.
  if (!dictionary->HasKey("downloads")) {
    if (dictionary->HasKey("url")) {
      if (dictionary->GetType("url") != VTYPE_STRING)
        return Corrupt(error, "Invalid type for libraries[*].url (should be string)" + inLibrary);
      url = dictionary->GetString("url").ToString() + relativePath;
    }
    return GameLibrary(relativePath, native, extractExcludes, size, sha1, url);
  }

  if (dictionary->GetType("downloads") != VTYPE_DICTIONARY)
    return Corrupt(error, "Invalid type for libraries[*].downloads (should be object)" + inLibrary);
  CefRefPtr<CefDictionaryValue> downloads = dictionary->GetDictionary("downloads");

  CefRefPtr<CefDictionaryValue> entry;
  std::string label;
  // Both branches only pick `entry` and a `label` for messages; the checks of size, sha1 and url
  // below are then the same for plain and natives jars.
  if (!native) {
    if (!downloads->HasKey("artifact")) {
      return Corrupt(error,
                     "Missing key 'artifact' on libraries[*].downloads (should be object, "
                     "required as there's no classifier)" + inLibrary);
    }
    if (downloads->GetType("artifact") != VTYPE_DICTIONARY) {
      return Corrupt(error,
                     "Invalid type for libraries[*].downloads.artifact (should be object, "
                     "required as there's no classifier)" + inLibrary);
    }
    entry = downloads->GetDictionary("artifact");
    label = "libraries[*].artifact";
  } else {
    const std::string required = " (should be object, required as there's a classifier)";
    if (!downloads->HasKey("classifiers"))
      return Corrupt(error, "Missing key 'classifiers' on libraries[*].downloads" + required +
                                inLibrary);
    if (downloads->GetType("classifiers") != VTYPE_DICTIONARY)
      return Corrupt(error, "Invalid type for libraries[*].downloads.classifiers" + required +
                                inLibrary);
    CefRefPtr<CefDictionaryValue> classifiers = downloads->GetDictionary("classifiers");
    // The classifier is used as the key exactly as written, so it has to match a key of
    // "classifiers" letter for letter.
    if (!classifiers->HasKey(classifier))
      return Corrupt(error, "Missing key '" + classifier + "' on libraries[*].downloads" +
                                required + inLibrary);
    if (classifiers->GetType(classifier) != VTYPE_DICTIONARY)
      return Corrupt(error, "Invalid type for libraries[*].downloads.classifiers." + classifier +
                                required + inLibrary);
    entry = classifiers->GetDictionary(classifier);
    label = "libraries[*].classifiers." + classifier;
  }

  // Unlike the form without "downloads", nothing is optional here: one absent or mistyped value
  // rejects the library.
  if (!entry->HasKey("size"))
    return Corrupt(error, "Missing key 'size' on " + label + " (should be int)" + inLibrary);
  if (entry->GetType("size") != VTYPE_INT)
    return Corrupt(error, "Invalid type for " + label + ".size (should be int)" + inLibrary);
  if (!entry->HasKey("sha1"))
    return Corrupt(error, "Missing key 'sha1' on " + label + " (should be string)" + inLibrary);
  if (entry->GetType("sha1") != VTYPE_STRING)
    return Corrupt(error, "Invalid type for " + label + ".sha1 (should be string)" + inLibrary);
  if (!entry->HasKey("url"))
    return Corrupt(error, "Missing key 'url' on " + label + " (should be string)" + inLibrary);
  if (entry->GetType("url") != VTYPE_STRING)
    return Corrupt(error, "Invalid type for " + label + ".url (should be string)" + inLibrary);

  // The value is a signed int, widened before it becomes unsigned. A negative one therefore wraps
  // to a huge size: -1 becomes 18446744073709551615.
  size = static_cast<uint64_t>(static_cast<int64_t>(entry->GetInt("size")));
  sha1 = entry->GetString("sha1").ToString();
  url = entry->GetString("url").ToString();
  return GameLibrary(relativePath, native, extractExcludes, size, sha1, url);
}

// Splits at the first two colons; a further colon stays in the version. "com.example:lib:1.0" with
// classifier "natives-linux" gives "com/example/lib/1.0/lib-1.0-natives-linux.jar"; an empty
// classifier drops the "-natives-linux" part.
std::string GameLibrary::CreatePathFromCoordinates(std::string name, std::string classifier) {
  const size_t first = name.find(':');
  const size_t second = first == std::string::npos ? std::string::npos : name.find(':', first + 1);
  // Covers no colon at all as well as a single one, because `second` is also npos when `first` is.
  if (second == std::string::npos) {
    LOG(ERROR) << "Invalid library " << name;
    return std::string();
  }
  std::string group = boost::replace_all_copy(name.substr(0, first), ".", "/");
  // For "a.b:c:1" the colons are at 3 and 5, so the artifact is 5 - 3 - 1 = 1 character long.
  const std::string artifact = name.substr(first + 1, second - first - 1);
  const std::string version = name.substr(second + 1);
  // The group needs no such check: its dots have already become slashes, so no ".." can remain in
  // it.
  if (ClimbsOut(artifact) || ClimbsOut(version) || ClimbsOut(classifier)) {
    LOG(ERROR) << "Invalid library " << name;
    return std::string();
  }
  std::string path = group + "/" + artifact + "/" + version + "/" + artifact + "-" + version;
  if (!classifier.empty())
    path += "-" + classifier;
  return path + ".jar";
}

std::string GameLibrary::GetURL() const {
  if (url)
    return *url;
  // generic_string keeps forward slashes on every platform, which a URL needs; string() would give
  // the native form.
  return Settings::libraryRepositoryBaseUrl() + relativePath.generic_string();
}

// A digest from the description wins and nothing is fetched. Otherwise it comes from a companion
// file whose address is the jar's own URL plus ".sha1", so it follows the same choice of
// repository as GetURL.
boost::future<boost::optional<std::string>> GameLibrary::GetExpectedSha1(LogSink log) const {
  if (sha1)
    return GivenSha1(*sha1, relativePath.string(), log);
  return FetchCompanionSha1(GetURL() + ".sha1", relativePath.string(), std::move(log));
}

// Excludes are plain prefixes, not patterns: "META-INF/" keeps out "META-INF/MANIFEST.MF" but not
// "lib/META-INF/x". A library that is not native unpacks nothing, whatever its excludes.
bool GameLibrary::ShouldExtractFile(const std::string& name) const {
  if (!native)
    return false;
  for (const std::string& prefix : extractExcludes) {
    // compare clips the length to the name's end, so a name shorter than the prefix is simply
    // unequal and does not throw.
    if (name.compare(0, prefix.size(), prefix) == 0)
      return false;
  }
  return true;
}
