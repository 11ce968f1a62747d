#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "include/cef_parser.h"
#include "shared/game/PlainAssetIndex.h"

namespace {

using Entries = std::vector<std::tuple<std::string, std::string, int>>;

struct Reading {
  Entries entries;
  std::optional<bool> isVirtual;
  bool operator==(const Reading& other) const {
    return entries == other.entries && isVirtual == other.isVirtual;
  }
};

std::optional<Reading> Plain(const std::string& text) {
  PlainAssetIndex index;
  if (!index.Read(text)) return std::nullopt;
  Reading reading{{}, index.GetVirtual()};
  for (const PlainAssetIndex::Entry& entry : index.GetEntries())
    reading.entries.emplace_back(std::string(entry.name), std::string(entry.hash), entry.size);
  return reading;
}

bool IsHash(const std::string& text) {
  return text.size() == 40 && text.find_first_not_of("0123456789abcdefABCDEF") == std::string::npos;
}

// What the engine's parser makes of |text| as a valid index; nothing when it is not one.
std::optional<Reading> Engine(const std::string& text) {
  cef_json_parser_error_t code;
  CefString message;
  CefRefPtr<CefValue> root =
      CefParseJSONAndReturnError(text.data(), text.size(), JSON_PARSER_RFC, code, message);
  if (!root || root->GetType() != VTYPE_DICTIONARY) return std::nullopt;
  CefRefPtr<CefDictionaryValue> index = root->GetDictionary();
  if (index->GetType("objects") != VTYPE_DICTIONARY) return std::nullopt;
  Reading reading;
  if (index->HasKey("virtual")) {
    if (index->GetType("virtual") != VTYPE_BOOL) return std::nullopt;
    reading.isVirtual = index->GetBool("virtual");
  }
  CefRefPtr<CefDictionaryValue> objects = index->GetDictionary("objects");
  CefDictionaryValue::KeyList names;
  objects->GetKeys(names);
  for (const CefString& name : names) {
    if (objects->GetType(name) != VTYPE_DICTIONARY) return std::nullopt;
    CefRefPtr<CefDictionaryValue> entry = objects->GetDictionary(name);
    if (entry->GetType("hash") != VTYPE_STRING || !IsHash(entry->GetString("hash").ToString()))
      return std::nullopt;
    if (entry->GetType("size") != VTYPE_INT || entry->GetInt("size") < 0) return std::nullopt;
    reading.entries.emplace_back(name.ToString(), entry->GetString("hash").ToString(),
                                 entry->GetInt("size"));
  }
  return reading;
}

const std::string kHashA = "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa";
const std::string kHashB = "0123456789ABCDEF0123456789abcdef01234567";

// An index with every kind of value the reader takes, in the layout of the servers' files.
const std::string kSample =
    "{\"virtual\": true, \"objects\": {\n"
    "  \"sounds/b.ogg\": {\"hash\": \"" + kHashB + "\", \"size\": 10},\n"
    "  \"icons/a.png\": {\"hash\": \"" + kHashA + "\", \"size\": 0, \"x\": [1, -2.5, null]},\n"
    "  \"A\": {\"size\": 123456789, \"hash\": \"" + kHashA + "\"}\n"
    "}, \"meta\": {\"t\": false, \"l\": [[], {}], \"s\": \"v\"}}\n";

TEST(PlainAssetIndexTest, ReadsNamesInByteOrderWithTheirHashesAndSizes) {
  std::optional<Reading> reading = Plain(kSample);
  ASSERT_TRUE(reading);
  EXPECT_EQ(reading->entries, (Entries{{"A", kHashA, 123456789},
                                       {"icons/a.png", kHashA, 0},
                                       {"sounds/b.ogg", kHashB, 10}}));
  EXPECT_EQ(reading->isVirtual, std::optional<bool>(true));
  EXPECT_EQ(Plain(kSample), Engine(kSample));

  reading = Plain("{\"objects\":{}}");
  ASSERT_TRUE(reading);
  EXPECT_TRUE(reading->entries.empty());
  EXPECT_FALSE(reading->isVirtual);
}

// Each of these is left to the engine's parser: not plain, or not a valid index at all.
TEST(PlainAssetIndexTest, LeavesEverythingElseToTheEngine) {
  const std::string entry = "{\"hash\": \"" + kHashA + "\", \"size\": 1}";
  const std::vector<std::string> refused = {
      "",
      "[]",
      "{}",
      "\xEF\xBB\xBF{\"objects\": {}}",                                // byte order mark
      "{\"objects\": {}} x",                                          // data after the root
      "{\"objects\": {},}",                                           // trailing comma
      "{\"objects\": {}, \"objects\": {}}",                           // key given twice
      "{\"objects\": {\"a\": " + entry + ", \"a\": " + entry + "}}",  // name given twice
      "{\"objects\": {\"a\\u0062\": " + entry + "}}",                 // escape
      "{\"objects\": {\"\xC3\xA4\": " + entry + "}}",                 // not ASCII
      "{\"objects\": {\"a\tb\": " + entry + "}}",                     // control character
      "{\"objects\": {\"a\": {\"hash\": \"" + kHashA + "\"}}}",       // no size
      "{\"objects\": {\"a\": {\"size\": 1}}}",                        // no hash
      "{\"objects\": {\"a\": {\"hash\": \"" + kHashA.substr(1) + "\", \"size\": 1}}}",
      "{\"objects\": {\"a\": {\"hash\": \"" + kHashA + "\", \"size\": 1234567890}}}",
      "{\"objects\": {\"a\": {\"hash\": \"" + kHashA + "\", \"size\": 01}}}",
      "{\"objects\": {\"a\": {\"hash\": \"" + kHashA + "\", \"size\": -1}}}",
      "{\"objects\": {\"a\": {\"hash\": \"" + kHashA + "\", \"size\": 1.0}}}",
      "{\"objects\": {\"a\": {\"hash\": \"" + kHashA + "\", \"size\": 1e2}}}",
      "{\"objects\": {\"a\": {\"hash\": \"" + kHashA + "\", \"size\": 1, \"size\": 2}}}",
      "{\"objects\": {\"a\": [1]}}",
      "{\"objects\": [], \"virtual\": true}",
      "{\"objects\": {}, \"virtual\": \"true\"}",
      "{\"objects\": {}, \"x\": 1e400}",
      "{\"objects\": {}, \"x\": .5}",
      "{\"objects\": {}, \"x\": 1.}",
      "{\"objects\": {}, \"x\": truex}",
      "{\"objects\": {}, \"x\": [[[[[[[[[[1]]]]]]]]]]}",  // deeper than plain
      "{\"objects\": {} /* comment */}",
      "{objects: {}}",
  };
  for (const std::string& text : refused) EXPECT_FALSE(Plain(text)) << text;
}

// Whatever the reader takes from a text, the engine's parser reads the same from it: checked
// on every text one edit away from the sample (a character replaced, inserted or removed).
TEST(PlainAssetIndexTest, AgreesWithTheEngineOnEveryTextOneEditAway) {
  const std::string characters = "\"\\{}[],: \n0159-+.eEaAx/tfn\x01\x7f\xc3\xff";
  size_t taken = 0;
  size_t texts = 0;
  auto check = [&](const std::string& text) {
    ++texts;
    if (std::optional<Reading> plain = Plain(text)) {
      ++taken;
      EXPECT_EQ(plain, Engine(text)) << text;
    }
  };
  for (size_t at = 0; at <= kSample.size(); ++at) {
    if (at < kSample.size()) check(kSample.substr(0, at) + kSample.substr(at + 1));
    for (char c : characters) {
      check(kSample.substr(0, at) + c + kSample.substr(at));
      if (at < kSample.size()) check(kSample.substr(0, at) + c + kSample.substr(at + 1));
    }
  }
  // The edits that keep the text a plain index (names and digits changed, space added) are
  // many, so the comparison covers the reader, not only its refusals.
  EXPECT_GT(taken, texts / 20) << taken << " of " << texts;
}

}  // namespace
