// The version and Java records as the pages receive them, and the platform identity that the
// pages and servers know the launcher by.
#include <gtest/gtest.h>

#include <regex>

#include "osx/io/OSXSystemUtils.h"
#include "osx/io/PlatformIdentity.h"
#include "shared/ui/JavaInstallation.h"
#include "shared/ui/LauncherApp.h"
#include "shared/ui/VersionInfo.h"

namespace {

// Keeps the order in which the dictionary lists its keys. The tests compare whole vectors, so they
// expect alphabetical order and also catch an extra or missing key.
std::vector<std::string> Keys(CefRefPtr<CefDictionaryValue> dictionary) {
  CefDictionaryValue::KeyList keys;
  dictionary->GetKeys(keys);
  std::vector<std::string> names;
  for (const CefString& key : keys) names.push_back(key.ToString());
  return names;
}

}  // namespace

// Empty fields must still be present as strings, not left out or turned into null, so a page can
// read the three keys without checking for them first.
TEST(VersionInfoTest, SerializeGivesTheThreeFieldsAsStrings) {
  CefRefPtr<CefDictionaryValue> empty = VersionInfo("", "", "").Serialize();
  EXPECT_EQ((std::vector<std::string>{"commit", "name", "time"}), Keys(empty));
  for (const char* key : {"name", "commit", "time"}) {
    EXPECT_EQ(VTYPE_STRING, empty->GetType(key)) << key;
    EXPECT_EQ("", empty->GetString(key).ToString()) << key;
  }

  CefRefPtr<CefDictionaryValue> full = VersionInfo("1.2", "abc", "2020-01-01T00:00:00Z").Serialize();
  EXPECT_EQ("1.2", full->GetString("name").ToString());
  EXPECT_EQ("abc", full->GetString("commit").ToString());
  EXPECT_EQ("2020-01-01T00:00:00Z", full->GetString("time").ToString());
}

// Ties the record to fixed values: a change of the launcher's version or build time has to be
// repeated here.
TEST(VersionInfoTest, LauncherRecordHoldsTheBuildConstants) {
  const VersionInfo& launcher = VersionInfo::GetLauncher();
  // Both calls must return the same object, not equal copies.
  EXPECT_EQ(&launcher, &VersionInfo::GetLauncher());
  CefRefPtr<CefDictionaryValue> serialized = launcher.Serialize();
  EXPECT_EQ("2.1.1433", serialized->GetString("name").ToString());
  EXPECT_EQ("2018-09-26T13:56:11Z", serialized->GetString("time").ToString());
  const std::string commit = serialized->GetString("commit").ToString();
  EXPECT_TRUE(std::regex_match(commit, std::regex("[0-9a-f]{40}"))) << commit;
#ifdef LAUNCHER_COMMIT
  // When the build defines the commit, the record must carry exactly that one; otherwise the 40
  // hex digits above are the whole check.
  EXPECT_EQ(LAUNCHER_COMMIT, commit);
#endif
}

// One test, since the record lives for the whole process.
TEST(VersionInfoTest, BootstrapIsEmptyUntilSetThenHoldsTheLastRecord) {
  // Holds as long as nothing earlier in the process has called SetBootstrap, as there is no reset
  // here.
  EXPECT_FALSE(VersionInfo::GetBootstrap());
  VersionInfo::SetBootstrap(VersionInfo("first", "c1", "t1"));
  // The second call replaces the whole record. Its empty commit must win over c1, which would show
  // through if the fields were merged.
  VersionInfo::SetBootstrap(VersionInfo("second", "", "t2"));
  boost::optional<VersionInfo> bootstrap = VersionInfo::GetBootstrap();
  ASSERT_TRUE(bootstrap);
  EXPECT_EQ("second", bootstrap->name);
  EXPECT_EQ("", bootstrap->commit);
  EXPECT_EQ("t2", bootstrap->time);
  // A copy: changing it leaves the stored record alone.
  bootstrap->name = "changed";
  EXPECT_EQ("second", VersionInfo::GetBootstrap()->name);
}

// The path is passed on as text: spaces stay, relative/../java isn't shortened and an empty path
// is accepted. None of these paths needs to exist.
TEST(JavaInstallationTest, SerialiazeGivesThePathUnchangedAndTheSource) {
  struct Case {
    JavaInstallation::Source source;
    const char* executable;
    const char* text;
  } cases[] = {
      {JavaInstallation::BUNDLED, "/Apps/Tessarion.app/runtime/jre x64/bin/java", "bundled"},
      {JavaInstallation::SYSTEM, "relative/../java", "system"},
      {JavaInstallation::BUNDLED, "", "bundled"},
  };
  for (const Case& c : cases) {
    CefRefPtr<CefDictionaryValue> serialized = JavaInstallation(c.source, c.executable).Serialiaze();
    EXPECT_EQ((std::vector<std::string>{"executable", "source"}), Keys(serialized));
    EXPECT_EQ(c.executable, serialized->GetString("executable").ToString());
    EXPECT_EQ(c.text, serialized->GetString("source").ToString());
  }
  // Pins the numeric values too, so reordering the enum fails here even though the texts would
  // still be right.
  EXPECT_EQ(0, JavaInstallation::BUNDLED);
  EXPECT_EQ(1, JavaInstallation::SYSTEM);
}

// These exact names are what pages and servers compare against, so a different spelling counts as
// a break. The version must have three numeric parts, such as 10.13.6.
TEST(PlatformIdentityTest, TheLauncherPresentsItselfAsTheMacBuild) {
  EXPECT_STREQ("osx", PlatformIdentity::kName);
  EXPECT_STREQ("Mac OS X", PlatformIdentity::kUserAgentSystem);
  EXPECT_EQ("x86_64", GetOSArchitecture());
  EXPECT_TRUE(std::regex_match(GetOSVersion(), std::regex("[0-9]+\\.[0-9]+\\.[0-9]+")))
      << GetOSVersion();
}

// Builds the expected string from the same sources the launcher has, the first ten characters of
// the commit and the current system version, so the parts must agree with the other records and
// not just have the right shape.
TEST(PlatformIdentityTest, UserAgentCarriesTheVersionRevisionAndPlatform) {
  const VersionInfo& launcher = VersionInfo::GetLauncher();
  EXPECT_EQ("Tessarion Launcher/2.1.1433 (" + launcher.commit.substr(0, 10) + ") Mac OS X (" +
                GetOSVersion() + "; x86_64)",
            LauncherApp::GetUserAgent());
}
