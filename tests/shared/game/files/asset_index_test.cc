/*
 * Writes index JSON into a temporary assets folder, has AssetIndex parse it, and checks either the
 * objects that come out or the exact error. An index is made in two steps: Create takes an id and
 * an optional description, and Parse then reads indexes/<id>.json below the folder it is given.
 * The fixture's helpers run both steps for the id "legacy", while tests about a missing or special
 * file call Parse themselves. Each test has its own folder, so no index file carries over.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <future>
#include <string>

#include <boost/algorithm/string/case_conv.hpp>
#include <boost/filesystem.hpp>
#include <boost/optional/optional_io.hpp>
#include <gtest/gtest.h>

#include "include/cef_parser.h"
#include "shared/game/AssetIndex.h"
#include "shared/game/LaunchErrors.h"

namespace {

namespace fs = boost::filesystem;

// Both are well-formed digests of 40 lower case hex digits; the tests below shorten, lengthen or
// upper-case them to get the variants they need.
const std::string kHashA = "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa";
const std::string kHashB = "0123456789abcdef0123456789abcdef01234567";

// Owns the temporary assets folder. The index file has one fixed path in it, so a second Parsed
// call in a test overwrites the first one's file.
class AssetIndexTest : public ::testing::Test {
 protected:
  void SetUp() override {
    assets_ = fs::temp_directory_path() / fs::unique_path("assets-%%%%-%%%%");
    fs::create_directories(assets_ / "indexes");
  }
  void TearDown() override { fs::remove_all(assets_); }

  // Parses `json` as the index "legacy" of a version marked virtual or not.
  std::shared_ptr<AssetIndex> Parsed(const std::string& json,
                                     boost::optional<LaunchError>& error,
                                     bool markedVirtual = false) {
    // The stream is a temporary that is destroyed at the end of this statement, which flushes and
    // closes the file before Parse opens it.
    std::ofstream((assets_ / "indexes/legacy.json").string(), std::ios::binary) << json;
    auto index = AssetIndex::Create(
        "legacy", CefParseJSON(markedVirtual ? R"({"virtual": true})" : "{}", JSON_PARSER_RFC)
                      ->GetDictionary());
    error = index->Parse(assets_);
    return index;
  }

  // Turns the outcome into one string, "none" or "code: details", so that a table can hold it. It
  // also checks on the way that each error names the index file.
  std::string ParseError(const std::string& json) {
    boost::optional<LaunchError> error;
    Parsed(json, error);
    if (!error)
      return "none";
    EXPECT_EQ(assets_ / "indexes/legacy.json", error->file.value_or("")) << json;
    return error->code + ": " + error->details.value_or("");
  }

  fs::path assets_;
};

TEST_F(AssetIndexTest, CreateReadsTheDescription) {
  // The base URL comes from the environment, and Create appends the id and ".json" to it. The
  // variable is removed again below so that later tests in this process don't see it.
  setenv("TESSARION_ASSET_INDEX_BASE_URL", "http://indexes.test/", 1);
  auto bare = AssetIndex::Create("legacy", nullptr);
  EXPECT_EQ("http://indexes.test/legacy.json", bare->GetURL());
  EXPECT_EQ("indexes/legacy.json", bare->GetFile().string());
  EXPECT_FALSE(bare->GetExpectedSHA1());
  EXPECT_FALSE(bare->isVirtual);
  // With no description the getters fall back to fixed estimates instead of reporting zero or
  // nothing.
  EXPECT_EQ(90000u, bare->GetIndexSize());
  EXPECT_EQ(100000000u, bare->GetAssetsSize());
  unsetenv("TESSARION_ASSET_INDEX_BASE_URL");

  auto full = AssetIndex::Create("x", CefParseJSON(R"({"size": 5, "totalSize": 6,
      "url": "http://h/x.json", "sha1": "0123456789ABCDEF0123456789ABCDEF01234567",
      "virtual": true})", JSON_PARSER_RFC)->GetDictionary());
  EXPECT_EQ(boost::optional<uint64_t>(5), full->size);
  EXPECT_EQ(6u, full->GetAssetsSize());
  EXPECT_EQ("http://h/x.json", full->GetURL());
  // The description has the digest in upper case; it comes back in lower case and so equals
  // kHashB.
  EXPECT_EQ(boost::optional<std::string>(kHashB), full->GetExpectedSHA1());
  EXPECT_TRUE(full->isVirtual);

  // Values of the wrong type don't make Create fail. The string "5" is not converted: the size is
  // present but 0, and the number 1 does not count as true.
  auto odd = AssetIndex::Create("x", CefParseJSON(R"({"size": "5", "sha1": 3, "virtual": 1})",
                                                  JSON_PARSER_RFC)->GetDictionary());
  EXPECT_EQ(boost::optional<uint64_t>(0), odd->size);
  // Present, so kept: a digest that is not one makes the index fail its check.
  EXPECT_EQ(boost::optional<std::string>(""), odd->GetExpectedSHA1());
  EXPECT_FALSE(odd->isVirtual);
}

TEST_F(AssetIndexTest, ParseRefusesWhatIsNotAnIndex) {
  const std::string corrupt = LaunchErrors::CORRUPT_ASSET_INDEX;
  const std::string objects = corrupt + ": Missing or invalid 'objects' key";
  // Wraps a value as the only object, named "a/b", so that each case below spells out just the
  // part that is wrong.
  const auto entry = [](const std::string& value) {
    return R"({"objects": {"a/b": )" + value + "}}";
  };
  const std::string hashError = corrupt + ": Missing or invalid 'objects'->'a/b'->'hash' key";
  const std::string sizeError = corrupt + ": Missing or invalid 'objects'->'a/b'->'size' key";
  // The hash cases cover 39 digits, 41 digits, and 40 characters ending in "g", which is no hex
  // digit. The size cases cover a fraction, a string, a negative number and 3000000000, which is
  // above the signed 32-bit maximum of 2147483647. An empty "objects" dictionary is a valid index.
  struct Case {
    std::string json;
    std::string error;
  } cases[] = {
      {"[]", objects},
      {R"({"objects": []})", objects},
      {R"({"other": {}})", objects},
      {R"({"objects": {}, "virtual": "true"})", corrupt + ": Invalid 'virtual' key"},
      {entry("1"), corrupt + ": Invalid 'objects'->'a/b' type"},
      {entry(R"({"size": 1})"), hashError},
      {entry(R"({"hash": ")" + kHashA.substr(1) + R"(", "size": 1})"), hashError},
      {entry(R"({"hash": ")" + kHashA + R"(a", "size": 1})"), hashError},
      {entry(R"({"hash": ")" + kHashA.substr(1) + R"(g", "size": 1})"), hashError},
      {entry(R"({"hash": ")" + kHashA + R"(", "size": 1.5})"), sizeError},
      {entry(R"({"hash": ")" + kHashA + R"(", "size": "12"})"), sizeError},
      {entry(R"({"hash": ")" + kHashA + R"(", "size": 3000000000})"), sizeError},
      {entry(R"({"hash": ")" + kHashA + R"(", "size": -1})"), sizeError},
      {R"({"objects": {}})", "none"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(c.error, ParseError(c.json)) << c.json;

  // rfind with position 0 can match only at the start, so this asks for a prefix and leaves the
  // JSON parser's own wording open. Empty text and a trailing comma are both syntax errors here.
  EXPECT_EQ(0u, ParseError("").rfind(corrupt + ": Error ", 0));
  EXPECT_EQ(0u, ParseError(R"({"objects": {},})").rfind(corrupt + ": Error ", 0));

  // A missing file has a code of its own, so callers can tell it from a file that was read but is
  // malformed.
  fs::remove(assets_ / "indexes/legacy.json");
  auto index = AssetIndex::Create("legacy", nullptr);
  boost::optional<LaunchError> missing = index->Parse(assets_);
  ASSERT_TRUE(missing);
  EXPECT_EQ(LaunchErrors::CANT_READ_ASSET_INDEX, missing->code);
  EXPECT_EQ(assets_ / "indexes/legacy.json", missing->file.value_or(""));
}

TEST_F(AssetIndexTest, ParseReadsOnlyARegularFile) {
  const fs::path path = assets_ / "indexes/legacy.json";
  ASSERT_EQ(0, mkfifo(path.c_str(), 0600));
  auto index = AssetIndex::Create("legacy", nullptr);
  // Opening a FIFO for reading normally blocks until a writer appears, so Parse runs on another
  // thread and a regression ends in a failure instead of a hang.
  std::future<boost::optional<LaunchError>> parsed =
      std::async(std::launch::async, [&] { return index->Parse(assets_); });
  // Opening the writing end lets the blocked open return, and closing it gives the reader end of
  // file. The wait must follow because the thread uses `index` and the fixture by reference.
  if (parsed.wait_for(std::chrono::seconds(30)) != std::future_status::ready) {
    // Release the reader that waits for a writer, then fail.
    int writer = open(path.c_str(), O_WRONLY);
    close(writer);
    parsed.wait();
    FAIL() << "Parse blocked on a FIFO";
  }
  boost::optional<LaunchError> error = parsed.get();
  ASSERT_TRUE(error);
  EXPECT_EQ(LaunchErrors::CANT_READ_ASSET_INDEX, error->code);
  EXPECT_EQ(path, error->file.value_or(""));
}

TEST_F(AssetIndexTest, ParseRefusesInvalidUtf8InsteadOfReplacingIt) {
  // Begins with the quote that closes the name, so a name's raw bytes can be put directly in front
  // of it.
  const std::string entry = R"(": {"hash": ")" + kHashA + R"(", "size": 1})";
  // Replaced, both names would become one.
  const std::string text = "{\"objects\": {\"a\xff" + entry + ", \"a\xfe" + entry + "}}";
  // The error must point at the bad byte itself: the brace is column 1, the name's opening quote
  // column 14, "a" column 15 and the byte 0xff column 16.
  EXPECT_EQ(0u, ParseError(text).rfind(std::string(LaunchErrors::CORRUPT_ASSET_INDEX) +
                                           ": Error " +
                                           std::to_string(JSON_UNSUPPORTED_ENCODING) +
                                           ": Line: 1, column: 16, Unsupported encoding.",
                                       0))
      << ParseError(text);
  // A replacement character written as such is a name like any other.
  EXPECT_EQ("none", ParseError("{\"objects\": {\"a\xef\xbf\xbd" + entry + "}}"));
}

// Two names whose hashes differ only in letter case must share one object. The description says
// virtual and the index file says not, and the file's value wins.
TEST_F(AssetIndexTest, ParseGroupsNamesByContent) {
  boost::optional<LaunchError> error;
  auto index = Parsed(R"({"virtual": false, "objects": {
      "sounds/b.ogg": {"hash": ")" + boost::to_upper_copy(kHashA) + R"(", "size": 7},
      "sounds/a.ogg": {"hash": ")" + kHashA + R"(", "size": 9},
      "lang/en.json": {"hash": ")" + kHashB + R"(", "size": 3, "extra": 1}}})",
                      error, true);
  ASSERT_FALSE(error) << error->ToString();
  EXPECT_FALSE(index->isVirtual);
  // "lang/en.json" sorts before both sounds, so its object comes first although it is written last
  // in the JSON.
  ASSERT_EQ(2u, index->objects.size());
  // Ascending byte order of the names decides the order.
  EXPECT_EQ(kHashB, index->objects[0]->hash);
  // The storage path is the first two digits of the hash as a folder, then the full hash.
  EXPECT_EQ("01/" + kHashB, index->objects[0]->relativePath.string());
  EXPECT_EQ(kHashA, index->objects[1]->hash);
  // The two names disagree on the size, 7 and 9. The object has the 9 stated for "sounds/a.ogg",
  // the first in name order though not in the text.
  EXPECT_EQ(9u, index->objects[1]->size);
  ASSERT_EQ(2u, index->objects[1]->names.size());
  EXPECT_EQ("sounds/a.ogg", index->objects[1]->names[0].string());
  EXPECT_EQ("sounds/b.ogg", index->objects[1]->names[1].string());

  // A lookup by either name gives the same shared object, not an equal copy. Names are matched
  // with their case, and an unknown one gives null.
  EXPECT_EQ(index->objects[1], index->GetObject("sounds/b.ogg"));
  EXPECT_FALSE(index->GetObject("sounds/B.ogg"));
  EXPECT_FALSE(index->GetObject("nothing"));
}

}  // namespace
