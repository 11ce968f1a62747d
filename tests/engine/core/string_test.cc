// CefString: UTF-16 storage, lossless UTF-8 round trips, U+FFFD for invalid input.
#include <map>
#include <sstream>
#include <string>

#include "gtest/gtest.h"
#include "include/internal/cef_string.h"

namespace {

TEST(CefStringTest, EmptyAndNull) {
  CefString a;
  EXPECT_TRUE(a.empty());
  EXPECT_EQ(a.length(), 0u);
  // The cast selects the overload, as a bare nullptr could match several pointer constructors. A
  // null pointer reads as an empty string.
  CefString b(static_cast<const char*>(nullptr));
  EXPECT_TRUE(b.empty());
  CefString c(static_cast<const char16_t*>(nullptr));
  EXPECT_TRUE(c.empty());
  EXPECT_EQ(a.ToString(), "");
  // Even an empty string gives a pointer that can be read.
  EXPECT_NE(a.c_str(), nullptr);
}

struct RoundTripCase {
  const char* name;
  // A std::string with an explicit length keeps the NUL inside "a\0b". A char pointer would end
  // the text after "a".
  std::string utf8;
  // Counts UTF-16 code units, not characters or bytes: U+1F600 takes 4 bytes in UTF-8 and 2 units
  // here, as a surrogate pair.
  size_t utf16_length;
};

class CefStringRoundTrip : public ::testing::TestWithParam<RoundTripCase> {};

TEST_P(CefStringRoundTrip, Utf8Utf16Utf8IsLossless) {
  const RoundTripCase& c = GetParam();
  CefString s(c.utf8);
  EXPECT_EQ(s.length(), c.utf16_length);
  EXPECT_EQ(s.ToString(), c.utf8);
  CefString again(s.ToString16());
  EXPECT_EQ(again, s);
  // wchar_t has 32 bits on Linux, so this path has to join surrogate pairs into one character and
  // split them again on the way back.
  EXPECT_EQ(CefString(s.ToWString()).ToString(), c.utf8);
  std::string implicit = s;
  EXPECT_EQ(implicit, c.utf8);
}

// The latin1 row is split before "e" because a hex escape takes in as many hex digits as follow
// it. The max row is U+10FFFF, the last code point, stored as two units. U+FFFF is a noncharacter
// but still has to survive as one unit.
INSTANTIATE_TEST_SUITE_P(
    Cases, CefStringRoundTrip,
    ::testing::Values(RoundTripCase{"ascii", "hello world", 11},
                      RoundTripCase{"latin1", "gr\xC3\xBC\xC3\x9F" "e", 5},
                      RoundTripCase{"bmp", "\xE6\x97\xA5\xE6\x9C\xAC", 2},
                      RoundTripCase{"astral", "\xF0\x9F\x98\x80", 2},
                      RoundTripCase{"nul_inside", std::string("a\0b", 3), 3},
                      RoundTripCase{"max", "\xF4\x8F\xBF\xBF", 2},
                      RoundTripCase{"u_ffff", "\xEF\xBF\xBF", 1}),
    [](const ::testing::TestParamInfo<RoundTripCase>& info) { return info.param.name; });

struct InvalidCase {
  const char* name;
  std::string input;
  std::u16string expected;
};

class CefStringInvalidUtf8 : public ::testing::TestWithParam<InvalidCase> {};

TEST_P(CefStringInvalidUtf8, BecomesReplacementCharacter) {
  const InvalidCase& c = GetParam();
  CefString s(c.input);
  EXPECT_EQ(s.ToString16(), c.expected);
}

// The number of U+FFFD shows how far the decoder skips. E6 97 is a proper start that was cut off,
// so it gives one. In E0 80 AF the second byte cannot follow E0, so the three bytes are replaced
// one by one. In C3 C3 A9 the byte that breaks the first sequence must not be swallowed, because
// it starts a valid U+00E9.
INSTANTIATE_TEST_SUITE_P(
    Cases, CefStringInvalidUtf8,
    ::testing::Values(
        InvalidCase{"lone_continuation", "a\x80" "b", u"a\uFFFDb"},
        InvalidCase{"truncated_2", "a\xC3", u"a\uFFFD"},
        InvalidCase{"truncated_3", "\xE6\x97" "x", u"\uFFFDx"},
        InvalidCase{"overlong", "\xC0\xAF", u"\uFFFD\uFFFD"},
        InvalidCase{"overlong_3", "\xE0\x80\xAF", u"\uFFFD\uFFFD\uFFFD"},
        InvalidCase{"surrogate_encoded", "\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},
        InvalidCase{"above_max", "\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},
        InvalidCase{"ff_byte", "\xFF", u"\uFFFD"},
        InvalidCase{"valid_after_invalid", "\xC3\xC3\xA9", u"\uFFFD\u00E9"}),
    [](const ::testing::TestParamInfo<InvalidCase>& info) { return info.param.name; });

TEST(CefStringTest, LoneSurrogatesBecomeReplacementOnTheWayOut) {
  std::u16string lone_high = u"a";
  lone_high.push_back(static_cast<char16_t>(0xD83D));
  lone_high += u"b";
  CefString s(lone_high);
  EXPECT_EQ(s.length(), 3u);  // stored as given
  // The middle unit comes out as the three bytes of U+FFFD, so 3 units become 5 bytes. The stored
  // string itself is not repaired.
  EXPECT_EQ(s.ToString(), "a\xEF\xBF\xBD" "b");
  std::u16string lone_low;
  lone_low.push_back(static_cast<char16_t>(0xDE00));
  EXPECT_EQ(CefString(lone_low).ToString(), "\xEF\xBF\xBD");
  EXPECT_EQ(CefString(lone_low).ToWString(), std::wstring(1, L'\xFFFD'));
}

TEST(CefStringTest, ConstructionFromEveryKind) {
  EXPECT_EQ(CefString("abc"), CefString(std::string("abc")));
  EXPECT_EQ(CefString(u"abc"), CefString(std::u16string(u"abc")));
  EXPECT_EQ(CefString(L"abc"), CefString(std::wstring(L"abc")));
  // On Linux this literal is one wchar_t, which has to become a surrogate pair in storage before
  // it can give these four UTF-8 bytes.
  EXPECT_EQ(CefString(L"\U0001F600").ToString(), "\xF0\x9F\x98\x80");
  CefString f;
  // The same object is filled several times in a row, which shows that FromString and FromASCII
  // replace the old content and do not append to it.
  f.FromString(std::string("x\xC3\xA9"));
  EXPECT_EQ(f.ToString16(), u"x\u00E9");
  f.FromString(std::u16string(u"q"));
  EXPECT_EQ(f.ToString(), "q");
  f.FromASCII("plain");
  EXPECT_EQ(f.ToString(), "plain");
  f.clear();
  EXPECT_TRUE(f.empty());
}

TEST(CefStringTest, ComparisonsAndMapKeys) {
  CefString a("apple"), b("banana");
  EXPECT_TRUE(a < b);
  EXPECT_TRUE(a != b);
  EXPECT_TRUE(a == "apple");
  EXPECT_TRUE(a == std::string("apple"));
  EXPECT_FALSE(a == "apples");
  CefStringMap map;
  // The larger key goes in first, so finding a at begin() shows that the map orders by content.
  map[b] = "2";
  map[a] = "1";
  EXPECT_EQ(map.begin()->first, a);
  EXPECT_EQ(map[CefString("banana")].ToString(), "2");
  std::u16string u = a;
  EXPECT_EQ(u, u"apple");
  std::ostringstream os;
  // Streaming writes UTF-8, so the non-ASCII bytes come out as they went in.
  os << CefString("\xC3\xA9t\xC3\xA9");
  EXPECT_EQ(os.str(), "\xC3\xA9t\xC3\xA9");
}

}  // namespace
