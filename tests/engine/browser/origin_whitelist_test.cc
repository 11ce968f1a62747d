// Matching of the cross-origin whitelist.
#include <gtest/gtest.h>

#include "src/resources/origin_whitelist.h"

namespace {

// One question to the whitelist: may a page of the source origin reach the target URL, and the
// expected answer.
struct Case {
  const char* source;
  const char* target;
  bool allowed;
};

}  // namespace

// The last field of an entry says whether subdomains of its domain match too.
TEST(OriginWhitelistTest, MatchesProtocolDomainAndSubdomains) {
  cefengine::OriginWhitelist whitelist;
  ASSERT_TRUE(whitelist.Add({"korvan://launcher", "https", "example.com", true}));
  ASSERT_TRUE(whitelist.Add({"korvan://launcher", "korvan", "versions", false}));
  // An empty domain stands for any host of the protocol, even though subdomains are off.
  ASSERT_TRUE(whitelist.Add({"korvan://launcher", "http", "", false}));
  // An entry without a source origin is refused.
  EXPECT_FALSE(whitelist.Add({"", "https", "example.com", true}));

  // The subdomain match needs a dot in front: "api.example.com" ends in ".example.com", while
  // "badexample.com" only ends in the same letters. Upper and lower case are equal in the source
  // as well as in the target. A target that cannot be parsed is denied.
  const Case cases[] = {
      {"korvan://launcher", "https://example.com/a", true},
      {"korvan://launcher", "https://api.example.com/a?b", true},
      {"korvan://launcher", "https://badexample.com/", false},
      {"korvan://launcher", "http://example.com/", true},  // every http host
      {"korvan://launcher", "ftp://example.com/", false},
      {"korvan://launcher", "korvan://versions/installed/", true},
      {"korvan://launcher", "korvan://sub.versions/", false},
      {"korvan://launcher", "korvan://launcher/other.html", true},  // same origin
      {"korvan://other", "https://example.com/", false},
      {"KORVAN://Launcher", "https://EXAMPLE.com/", true},
      {"korvan://launcher", "not a url", false},
  };
  // The rows share one check, so the pair is printed to tell which of them failed.
  for (const Case& c : cases)
    EXPECT_EQ(c.allowed, whitelist.IsAllowed(c.source, c.target)) << c.source << " -> " << c.target;
}

TEST(OriginWhitelistTest, SurvivesTheTripToARenderer) {
  std::vector<cefengine::OriginWhitelistEntry> entries = {
      {"korvan://launcher", "https", "example.com", true}};
  // The list value is the form that fits into a process message; protocol, domain and subdomain
  // flag must come back unchanged.
  EXPECT_EQ(entries, cefengine::OriginWhitelist::FromListValue(
                         cefengine::OriginWhitelist::ToListValue(entries)));
}
