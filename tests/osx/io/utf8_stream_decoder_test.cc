#include "osx/io/Utf8StreamDecoder.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

const std::string kReplacement = "\xEF\xBF\xBD";

std::string DecodeAll(const std::vector<std::string>& pieces) {
  Utf8StreamDecoder decoder;
  std::string text;
  for (const std::string& piece : pieces) text += decoder.Decode(piece);
  return text + decoder.Finish();
}

TEST(Utf8StreamDecoderTest, JoinsCharactersSplitAcrossPieces) {
  const std::string text = "a\xC3\xA4\xE2\x82\xAC\xF0\x9F\x98\x80z";  // a ä € 😀 z
  // Every way of cutting the text in two, and byte by byte.
  for (size_t cut = 0; cut <= text.size(); ++cut)
    EXPECT_EQ(DecodeAll({text.substr(0, cut), text.substr(cut)}), text) << cut;
  std::vector<std::string> bytes;
  for (char c : text) bytes.push_back(std::string(1, c));
  EXPECT_EQ(DecodeAll(bytes), text);
}

TEST(Utf8StreamDecoderTest, HoldsBackOnlyAnIncompleteTail) {
  Utf8StreamDecoder decoder;
  EXPECT_EQ(decoder.Decode("ab\xE2\x82"), "ab");
  EXPECT_EQ(decoder.Decode("\xAC"), "\xE2\x82\xAC");
}

TEST(Utf8StreamDecoderTest, ReplacesIllFormedSequencesAndKeepsTheRest) {
  struct {
    std::string bytes;
    std::string expected;
  } cases[] = {
      {"a\xFF" "b", "a" + kReplacement + "b"},
      {"\x80\x80", kReplacement + kReplacement},
      {"\xC0\xAF", kReplacement + kReplacement},          // overlong
      {"\xED\xA0\x80", kReplacement + kReplacement + kReplacement},  // surrogate
      {"\xF4\x90\x80\x80", kReplacement + kReplacement + kReplacement + kReplacement},
      {"\xE2\x82" "x", kReplacement + "x"},               // truncated, then ASCII
      {"\xE2\x82", kReplacement},                         // truncated at the end
      {"\xF0\x9F\x98", kReplacement},
  };
  for (const auto& c : cases) EXPECT_EQ(DecodeAll({c.bytes}), c.expected);
  // A broken sequence split across pieces gives the same as in one piece.
  EXPECT_EQ(DecodeAll({"\xE2", "\x82", "x"}), kReplacement + "x");
}

}  // namespace
