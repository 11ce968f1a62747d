/*
 * Runs tables of inputs through the splitter and the predicate matcher and compares single launch
 * strings, with the edge cases written out as rows or calls. The table loops add the row's input
 * to the failure message, so a failing row can be told from its neighbours. The expected values
 * pin down how empty pieces, empty arguments and malformed formats are treated.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "startpad/files/FilePredicate.h"
#include "startpad/files/StringUtilities.h"

namespace {

using Pieces = std::vector<std::string>;

// A separator closes the piece before it, and nothing is added for an empty rest: "a/b/" gives two
// pieces, "/" gives one empty piece and "" gives none. Leading and doubled separators do yield
// empty pieces.
TEST(StringUtilitiesTest, Split) {
  struct Case {
    std::string text;
    Pieces expected;
  };
  const std::vector<Case> cases = {
      {"", {}},
      {"a", {"a"}},
      {"a/b/c", {"a", "b", "c"}},
      {"a/b/", {"a", "b"}},
      {"/a", {"", "a"}},
      {"a//b", {"a", "", "b"}},
      {"/", {""}},
      {"./runtime/jre-x64/1.8.0_74", {".", "runtime", "jre-x64", "1.8.0_74"}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.expected, StringUtilities::split(c.text, '/')) << c.text;

  // The overload with an output vector appends, so what the caller already holds must survive.
  Pieces appended = {"kept"};
  StringUtilities::split("x,y", ',', appended);
  EXPECT_EQ((Pieces{"kept", "x", "y"}), appended);
}

// Empty arguments vanish together with their separating space. Quotes inside an argument are
// passed through without escaping.
TEST(StringUtilitiesTest, LaunchString) {
  EXPECT_EQ("\"with space\" plain", StringUtilities::makeIntoLaunchString({"with space", "", "plain"}));
  EXPECT_EQ("", StringUtilities::makeIntoLaunchString({}));
  EXPECT_EQ("", StringUtilities::makeIntoLaunchString({"", ""}));
  EXPECT_EQ("\"say \"hi\"\"", StringUtilities::makeIntoLaunchString({"say \"hi\""}));
}

TEST(FilePredicateTest, Formats) {
  struct Case {
    std::string format;
    std::string text;
    bool matches;
  };
  // A pattern has to cover the whole text, so '*a*b*c' takes "xaxbxbxc" but fails once a "d"
  // follows. The last three rows, with another operator, another left side and an unquoted
  // pattern, match nothing.
  const std::vector<Case> cases = {
      {"self LIKE '*'", "", true},
      {"self LIKE '*'", "anything", true},
      {"self LIKE '*tmp*'", "a_tmp_b", true},
      {"self LIKE '*tmp*'", "tmp", true},
      {"self LIKE '*tmp*'", "tm-p", false},
      {"self LIKE 'a?c'", "abc", true},
      {"self LIKE 'a?c'", "ac", false},
      {"self LIKE '*a*b*c'", "xaxbxbxc", true},
      {"self LIKE '*a*b*c'", "xaxbxbxcd", false},
      {"self ENDSWITH '_tmp'", "/x/1.8_tmp", true},
      {"self ENDSWITH '_tmp'", "_tm", false},
      {"self BEGINSWITH 'ab'", "abc", true},
      {"self BEGINSWITH 'ab'", "a", false},
      {"self CONTAINS 'b'", "abc", true},
      {"self == 'c'", "c", true},
      {"self == 'c'", "cc", false},
      {"self MATCHES '.*'", "x", false},
      {"name LIKE '*'", "x", false},
      {"self LIKE *", "x", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.matches, FilePredicate(c.format).matches(c.text)) << c.format << " / " << c.text;
}

}  // namespace
