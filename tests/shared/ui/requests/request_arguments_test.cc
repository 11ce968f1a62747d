/*
 * Checks argument lists from JSON against declared kinds, expecting an empty text for a fitting
 * list and a description of the problem otherwise.
 */
#include <string>

#include <gtest/gtest.h>

#include "RequestsFixture.h"
#include "shared/ui/RequestArguments.h"

namespace uitest {
namespace {

using Kind = RequestArguments::Kind;

TEST(RequestArgumentsTest, ListsOfTheWrongShapeAreNamed) {
  const RequestArguments dialog({Kind::Int, Kind::String, Kind::StringList, Kind::Any});
  // The second list declares arguments that may be left out, so this accepts two or three, as the
  // last row's message says.
  const RequestArguments event({Kind::Int, Kind::String}, {Kind::Any});
  struct Case {
    const RequestArguments* arguments;
    std::string json;
    std::string problem;
  };
  // Kinds are strict: `1.0` and `true` are not integers, and an object with the key `0` is not a
  // list.
  const std::vector<Case> cases = {
      {&dialog, R"([1, "t", ["a", "b"], null])", ""},
      {&dialog, R"([1, "t", [], {"x": 1}])", ""},
      {&dialog, R"([1, "t", []])", "3 arguments where 4 are expected"},
      {&dialog, R"([1, "t", [], 0, 0])", "5 arguments where 4 are expected"},
      {&dialog, R"([1.0, "t", [], 0])", "argument 0 is not an integer"},
      {&dialog, R"([true, "t", [], 0])", "argument 0 is not an integer"},
      {&dialog, R"([1, ["t"], [], 0])", "argument 1 is not a string"},
      {&dialog, R"([1, "t", ["a", ["b"]], 0])", "argument 2 is not a list of strings"},
      {&dialog, R"([1, "t", {"0": "a"}, 0])", "argument 2 is not a list of strings"},
      {&event, R"([1, "startup"])", ""},
      {&event, R"([1, "startup", [1]])", ""},
      {&event, R"([1])", "1 arguments where 2 to 3 are expected"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.arguments->Check(Arguments(c.json)), c.problem) << c.json;
  }
  // A null list is reported like any other problem instead of being dereferenced.
  EXPECT_EQ(dialog.Check(nullptr), "no argument list");
}

}  // namespace
}  // namespace uitest
