/*
 * Checks how GameLibrary::Create turns a library's JSON entry into a path, an address, a digest
 * and extraction rules, and how it reports entries it can't use. Create has three outcomes, which
 * the tests tell apart through Created: a library, an error, or neither when the name is unusable.
 * The first tests need only JSON text and, in one case, TESSARION_LIBRARY_BASE_URL. The fixture's
 * tests then follow GetExpectedSha1, which answers from the entry's own digest or fetches a .sha1
 * companion from a local server.
 */
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>

#include <boost/filesystem.hpp>
#include <boost/optional/optional_io.hpp>
#include <gtest/gtest.h>

#include "RecordingLog.h"
#include "include/cef_parser.h"
#include "shared/game/GameLibrary.h"
#include "shared/game/LaunchErrors.h"
#include "include/test/cef_test_support.h"
#include "support/http/TestHttpServer.h"
#include "support/http/WaitForFuture.h"

namespace {

namespace fs = boost::filesystem;

// Reports the text when a test's own literal is not a JSON object, so that a typo there isn't
// mistaken for a finding about GameLibrary.
CefRefPtr<CefDictionaryValue> Dictionary(const std::string& json) {
  CefRefPtr<CefValue> value = CefParseJSON(json, JSON_PARSER_RFC);
  EXPECT_TRUE(value && value->GetType() == VTYPE_DICTIONARY) << json;
  return value->GetDictionary();
}

// At most one of the two is set in these tests. Both empty means that the library was left out
// without failing the launch.
struct Created {
  boost::optional<GameLibrary> library;
  boost::optional<LaunchError> error;
};

Created Create(const std::string& json) {
  Created created;
  created.library = GameLibrary::Create(Dictionary(json), created.error);
  return created;
}

// The digest is too short on purpose of no test here: Create accepts any string as sha1 and leaves
// the judging to GetExpectedSha1.
const char kEntry[] = R"({"size": 5, "sha1": "ABC", "url": "http://x/y.jar"})";

// The messages are compared in full. The cases for one download entry also fix the order of its
// checks: {} complains about size, an entry with only a size about sha1, and one with size and
// sha1 about url.
TEST(GameLibraryTest, MalformedDictionariesNameTheirFirstProblem) {
  const std::string entry = kEntry;
  // The suffix needs a readable name, which is why the first two cases expect their message
  // without it.
  const std::string in = " in library a:b:1";
  // A classifier decides which part of downloads is required: "artifact" without one,
  // "classifiers" with an entry of that name when there is one. An artifact doesn't make up for
  // missing classifiers.
  const std::string noClassifier = " (should be object, required as there's no classifier)";
  const std::string withClassifier = " (should be object, required as there's a classifier)";
  const std::string natives = R"("name": "a:b:1", "classifier": "natives", )";
  struct Case {
    std::string json;
    std::string details;
  } cases[] = {
      {R"({})", "Missing or invalid type for libraries[*].name (should be string)"},
      {R"({"name": 1})", "Missing or invalid type for libraries[*].name (should be string)"},
      {R"({"name": "a:b:1", "classifier": 1})",
       "Invalid type for libraries[*].classifier (should be string)" + in},
      {"{" + natives + R"("extract": []})",
       "Invalid type for libraries[*].extract (should be object)" + in},
      {"{" + natives + R"("extract": {"exclude": {}}})",
       "Invalid type for libraries[*].extract.exclude' (should be array)" + in},
      {R"({"name": "a:b:1", "url": 3})",
       "Invalid type for libraries[*].url (should be string)" + in},
      {R"({"name": "a:b:1", "downloads": []})",
       "Invalid type for libraries[*].downloads (should be object)" + in},
      {R"({"name": "a:b:1", "downloads": {}})",
       "Missing key 'artifact' on libraries[*].downloads" + noClassifier + in},
      {R"({"name": "a:b:1", "downloads": {"artifact": 1}})",
       "Invalid type for libraries[*].downloads.artifact" + noClassifier + in},
      {"{" + natives + R"("downloads": {"artifact": {}}})",
       "Missing key 'classifiers' on libraries[*].downloads" + withClassifier + in},
      {"{" + natives + R"("downloads": {"classifiers": 1}})",
       "Invalid type for libraries[*].downloads.classifiers" + withClassifier + in},
      {"{" + natives + R"("downloads": {"classifiers": {"other": {}}}})",
       "Missing key 'natives' on libraries[*].downloads" + withClassifier + in},
      {"{" + natives + R"("downloads": {"classifiers": {"natives": 1}}})",
       "Invalid type for libraries[*].downloads.classifiers.natives" + withClassifier + in},
      {R"({"name": "a:b:1", "downloads": {"artifact": {}}})",
       "Missing key 'size' on libraries[*].artifact (should be int)" + in},
      {R"({"name": "a:b:1", "downloads": {"artifact": {"size": 1.5}}})",
       "Invalid type for libraries[*].artifact.size (should be int)" + in},
      {"{" + natives + R"("downloads": {"classifiers": {"natives": {"size": 1}}}})",
       "Missing key 'sha1' on libraries[*].classifiers.natives (should be string)" + in},
      {R"({"name": "a:b:1", "downloads": {"artifact": {"size": 1, "sha1": 2}}})",
       "Invalid type for libraries[*].artifact.sha1 (should be string)" + in},
      {R"({"name": "a:b:1", "downloads": {"artifact": {"size": 1, "sha1": ""}}})",
       "Missing key 'url' on libraries[*].artifact (should be string)" + in},
      {R"({"name": "a:b:1", "downloads": {"artifact": {"size": 1, "sha1": "", "url": []}}})",
       "Invalid type for libraries[*].artifact.url (should be string)" + in},
      // The name is judged before the downloads, but after the classifier.
      {R"({"name": "nocolon", "classifier": 5, "downloads": []})",
       "Invalid type for libraries[*].classifier (should be string) in library nocolon"},
  };
  for (const auto& c : cases) {
    Created created = Create(c.json);
    EXPECT_FALSE(created.library) << c.json;
    // Stops the test here, since the next lines dereference the error.
    ASSERT_TRUE(created.error) << c.json;
    EXPECT_EQ(LaunchErrors::CORRUPT_VERSION, created.error->code) << c.json;
    EXPECT_EQ(c.details, created.error->details.value_or("")) << c.json;
    EXPECT_FALSE(created.error->file) << c.json;
  }
  // An element of the page's list that is no dictionary at all (found by fuzzing: it crashed).
  boost::optional<LaunchError> error;
  // A null dictionary gives the same message as one without a name.
  EXPECT_FALSE(GameLibrary::Create(nullptr, error));
  ASSERT_TRUE(error);
  EXPECT_EQ("Missing or invalid type for libraries[*].name (should be string)",
            error->details.value_or(""));
}

// Neither a library nor an error may come out. "a:b" lacks a version, and the others are empty or
// would put ".." into the path. The case with "downloads": [] shows that the unusable name wins
// over a malformed entry that would otherwise be an error.
TEST(GameLibraryTest, NamesThatAreNotCoordinatesAreLeftOut) {
  for (const char* json : {R"({"name": "a:b"})", R"({"name": ""})",
                           R"({"name": "a:b", "downloads": []})", R"({"name": "a:..:1"})",
                           R"({"name": "a:b:../../x"})", R"({"name": "a:b:1/../../x"})",
                           R"({"name": "a:b:1", "classifier": "../x"})"}) {
    Created created = Create(json);
    EXPECT_FALSE(created.library) << json;
    EXPECT_FALSE(created.error) << json;
  }
}

// The group's dots become slashes, then artifact and version each give a folder, and the file is
// artifact-version, with -classifier added if there is one. So "a.b:c:1.0" gives
// a/b/c/1.0/c-1.0.jar.
TEST(GameLibraryTest, PathsFollowTheRepositoryLayoutAndStayInside) {
  EXPECT_EQ("a/b/c/1.0/c-1.0.jar", GameLibrary::CreatePathFromCoordinates("a.b:c:1.0", ""));
  EXPECT_EQ("a/b/c/1.0/c-1.0-natives.jar",
            GameLibrary::CreatePathFromCoordinates("a.b:c:1.0", "natives"));
  // Only the first two colons separate; a later one stays in the version, here "1.0:x".
  EXPECT_EQ("a/b/c/1.0:x/c-1.0:x.jar", GameLibrary::CreatePathFromCoordinates("a.b:c:1.0:x", ""));
  // An empty group leaves just the slash after it, so the path begins with one. Six dots as a
  // group give six slashes plus that separator, seven in all.
  EXPECT_EQ("/b/c/b-c.jar", GameLibrary::CreatePathFromCoordinates(":b:c", ""));
  // Dots of the group become folders, so no group can climb out.
  EXPECT_EQ("///////b/1/b-1.jar", GameLibrary::CreatePathFromCoordinates("......:b:1", ""));

  // Some of these paths start with a slash, and an absolute right-hand side can replace the left
  // one when paths are joined. The loop checks that the result still lies below the libraries
  // folder.
  const fs::path libraries = "/work/libraries";
  for (const char* name : {":b:c", "......:b:1", "a.b:c:1.0"}) {
    fs::path inside = libraries / GameLibrary::CreatePathFromCoordinates(name, "");
    // Searching backwards from position 0 can match only there, so this is a starts-with test. The
    // added slash keeps a sibling such as /work/libraries2 from matching.
    EXPECT_EQ(0, inside.string().rfind(libraries.string() + "/", 0)) << name;
    // Iterating over a path gives whole elements, so only a real parent step counts, not two dots
    // inside a longer name.
    for (const auto& element : inside)
      EXPECT_NE("..", element.string()) << name;
  }
}

TEST(GameLibraryTest, ReadsDownloadEntriesAndExtractionRules) {
  Created artifact = Create(R"({"name": "a.b:c:1", "url": "ignored",
      "downloads": {"artifact": {"size": -1, "sha1": " ABC ", "url": "http://host/c.jar"}}})");
  ASSERT_TRUE(artifact.library);
  EXPECT_FALSE(artifact.library->native);
  // -1 passes the check for an int and wraps around when it is stored as an unsigned 64-bit
  // number.
  EXPECT_EQ(boost::optional<uint64_t>(UINT64_MAX), artifact.library->size);
  // The spaces stay: the field holds the text of the entry, not the digest used for comparing.
  EXPECT_EQ(boost::optional<std::string>(" ABC "), artifact.library->sha1);
  EXPECT_EQ("http://host/c.jar", artifact.library->GetURL());
  // Without a classifier the library isn't native, and nothing is extracted from it.
  EXPECT_FALSE(artifact.library->ShouldExtractFile("x"));

  Created natives = Create(R"({"name": "a:b:1", "classifier": "natives",
      "extract": {"exclude": ["META-INF/", "abc/"]},
      "downloads": {"classifiers": {"natives": )" + std::string(kEntry) + R"(}}})");
  ASSERT_TRUE(natives.library);
  EXPECT_TRUE(natives.library->native);
  EXPECT_EQ("a/b/1/b-1-natives.jar", natives.library->relativePath.string());
  // Excludes are prefixes and case matters. "abc/" covers "abc/x" and "abc/" itself, but neither
  // "abc", which is shorter than the prefix, nor "ABC/x".
  EXPECT_FALSE(natives.library->ShouldExtractFile("abc/x"));
  EXPECT_FALSE(natives.library->ShouldExtractFile("abc/"));
  EXPECT_TRUE(natives.library->ShouldExtractFile("ABC/x"));
  EXPECT_TRUE(natives.library->ShouldExtractFile("abc"));
  EXPECT_TRUE(natives.library->ShouldExtractFile("lib.so"));

  // The elements of exclude aren't checked for their type. A number doesn't fail Create but keeps
  // everything from being extracted, as an empty prefix would.
  Created numberExclude = Create(
      R"({"name": "a:b:1", "classifier": "n", "extract": {"exclude": [1]}})");
  ASSERT_TRUE(numberExclude.library);
  EXPECT_FALSE(numberExclude.library->ShouldExtractFile("anything"));

  // An empty classifier counts as none: the artifact is used, the library isn't native, and the
  // extract value of the wrong type goes unnoticed because it matters only for natives.
  Created emptyClassifier = Create(R"({"name": "a:b:1", "classifier": "", "extract": 1,
      "downloads": {"artifact": )" + std::string(kEntry) + "}}");
  ASSERT_TRUE(emptyClassifier.library);
  EXPECT_FALSE(emptyClassifier.library->native);
}

TEST(GameLibraryTest, UrlsWithoutADownloadEntry) {
  // The base has no slash at its end, yet the expected address has one between "libs" and "a": it
  // is added for the default repository.
  setenv("TESSARION_LIBRARY_BASE_URL", "http://repo.test/libs", 1);
  Created plain = Create(R"({"name": "a.b:c:1"})");
  ASSERT_TRUE(plain.library);
  EXPECT_EQ("http://repo.test/libs/a/b/c/1/c-1.jar", plain.library->GetURL());
  EXPECT_FALSE(plain.library->size);
  EXPECT_FALSE(plain.library->sha1);
  unsetenv("TESSARION_LIBRARY_BASE_URL");

  // A library's own url goes before the path as it stands and doesn't need the variable, which is
  // unset by now.
  Created own = Create(R"({"name": "a.b:c:1", "url": "http://other/"})");
  EXPECT_EQ("http://other/a/b/c/1/c-1.jar", own.library->GetURL());
  // An empty url is still a given one, so the address is the bare relative path and not one in the
  // default repository.
  Created empty = Create(R"({"name": "a.b:c:1", "url": ""})");
  EXPECT_EQ("a/b/c/1/c-1.jar", empty.library->GetURL());
}

// The folder a/b/1 matches the path of "a:b:1". The libraries name the server in their own url, so
// this fixture sets no environment variable.
class GameLibraryDigestTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = fs::temp_directory_path() / fs::unique_path("library-%%%%-%%%%");
    fs::create_directories(root_ / "a" / "b" / "1");
    server_ = std::make_unique<test::TestHttpServer>(root_);
    server_->Start();
  }
  void TearDown() override {
    server_->Stop();
    fs::remove_all(root_);
  }

  // Creates a new library for each call and waits for its digest. An empty companion means that no
  // file is written, so the server has nothing to return; the others are written in binary mode to
  // keep their bytes unchanged.
  boost::optional<std::string> ExpectedSha1(const std::string& companion, RecordingLog& log) {
    if (!companion.empty())
      std::ofstream((root_ / "a/b/1/b-1.jar.sha1").string(), std::ios::binary) << companion;
    Created created = Create(R"({"name": "a:b:1", "url": ")" + server_->Url("/") + R"("})");
    auto digest = created.library->GetExpectedSha1(log.Sink());
    EXPECT_TRUE(test::WaitForFuture(digest));
    return digest.get();
  }

  // Declared first so that it is destroyed last, after the server.
  cefengine::ScopedTestEngineThreads threads_;
  fs::path root_;
  std::unique_ptr<test::TestHttpServer> server_;
};

// None as the digest means that no digest is known, while a string, even one that can't match, is
// compared with the jar. The second case shows that a file name after the digest isn't cut off:
// the whole content is refused.
TEST_F(GameLibraryDigestTest, CompanionFilesAreTrimmedLowerCasedAndChecked) {
  const std::string digest = "0123456789abcdef0123456789abcdef01234567";
  const std::string prefix = "Couldn't get hash for a/b/1/b-1.jar from " +
                             server_->Url("/a/b/1/b-1.jar.sha1") + ": ";
  struct Case {
    std::string companion;
    boost::optional<std::string> digest;
    std::string warning;
  } cases[] = {
      {"0123456789ABCDEF0123456789ABCDEF01234567\n", digest, ""},
      {digest + "  b-1.jar\n", boost::none, prefix + "contents wasn't a SHA1 hash"},
      // Hexadecimal but too short: kept, so that the jar fails its check rather than passing
      // unverified.
      {"0123", std::string("0123"),
       prefix + "contents isn't a whole SHA1 hash: no file can pass its check"},
      {"", boost::none, prefix + "HTTP 404: Not Found"},
  };
  for (const auto& c : cases) {
    // The last case depends on this: without it the server would still find the "0123" of the case
    // before and not answer 404.
    fs::remove(root_ / "a/b/1/b-1.jar.sha1");
    // A log for each case, so that warnings of earlier ones don't count.
    RecordingLog log;
    EXPECT_EQ(c.digest, ExpectedSha1(c.companion, log)) << c.companion;
    std::vector<std::string> warnings = log.Messages(LogEntry::Warn);
    if (c.warning.empty()) {
      EXPECT_TRUE(warnings.empty()) << c.companion;
    } else {
      EXPECT_EQ(std::vector<std::string>{c.warning}, warnings) << c.companion;
    }
  }
}

TEST_F(GameLibraryDigestTest, GivenDigestsNeedNoFetch) {
  RecordingLog log;
  Created upper = Create(R"({"name": "a:b:1", "downloads": {"artifact": {"size": 1,
      "sha1": "0123456789ABCDEF0123456789ABCDEF01234567", "url": "http://x/"}}})");
  auto given = upper.library->GetExpectedSha1(log.Sink());
  // The future must be complete on return, without any waiting, because the digest comes from the
  // entry itself.
  ASSERT_TRUE(given.is_ready());
  EXPECT_EQ(boost::optional<std::string>("0123456789abcdef0123456789abcdef01234567"), given.get());

  Created invalid = Create(R"({"name": "a:b:1", "downloads": {"artifact": {"size": 1,
      "sha1": "", "url": "http://x/"}}})");
  auto unmatchable = invalid.library->GetExpectedSha1(log.Sink());
  ASSERT_TRUE(unmatchable.is_ready());
  // An empty string and not none: the digest was given, so the jar has to fail its check instead
  // of going unchecked.
  EXPECT_EQ(boost::optional<std::string>(""), unmatchable.get());
  // Both libraries log to the same place, so this is the total for the valid and the empty digest.
  EXPECT_EQ(1u, log.Messages(LogEntry::Warn).size());
  EXPECT_EQ(0u, server_->Requests().size());
}

}  // namespace
