/*
 * Asks for system information the way a page does and checks the reply field by field. A fake page
 * browser sends "get_system_info" with a token through the fixture's dispatcher, and the answer is
 * read back from the "system_info_callback" message that browser recorded. The launch
 * configuration is state of the dispatcher and not of a browser, so the order of requests matters
 * in the first test. The Java test skips the dispatcher and builds the request object itself.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "DispatcherFixture.h"
#include "shared/ui/VersionInfo.h"

namespace uitest {
namespace {

class SystemInfoTest : public DispatcherTest {
 protected:
  // Takes the last recorded reply, so one browser can ask several times in a test. The reply is
  // the list [token, info], and the echoed token ties it to this request. The checks are EXPECT
  // because gtest's ASSERT macros can't be used in a function that returns a value, hence the
  // explicit way out when there is no reply.
  CefRefPtr<CefDictionaryValue> Info(CefRefPtr<PageBrowser> browser, int token = 21) {
    EXPECT_TRUE(Send(browser, "get_system_info", "[" + std::to_string(token) + "]"));
    auto replies = browser->MessagesNamed("system_info_callback");
    EXPECT_FALSE(replies.empty());
    if (replies.empty()) return CefDictionaryValue::Create();
    CefRefPtr<CefListValue> reply = replies.back().arguments;
    EXPECT_EQ(reply->GetSize(), 2u);
    EXPECT_EQ(reply->GetInt(0), token);
    return reply->GetDictionary(1);
  }

  static std::vector<std::string> Keys(CefRefPtr<CefDictionaryValue> dictionary) {
    CefDictionaryValue::KeyList keys;
    dictionary->GetKeys(keys);
    return std::vector<std::string>(keys.begin(), keys.end());
  }
};

TEST_F(SystemInfoTest, FirstReplyCarriesEverythingAndTheLaunchConfiguration) {
  CefRefPtr<PageBrowser> browser = new PageBrowser();
  CefRefPtr<CefDictionaryValue> info = Info(browser);
  // Comparing the whole key list also catches a key that was added, not just one that is missing.
  EXPECT_EQ(Keys(info), (std::vector<std::string>{"analytics", "os", "version"}));

  CefRefPtr<CefDictionaryValue> os = info->GetDictionary("os");
  EXPECT_EQ(Keys(os), (std::vector<std::string>{"arch", "capabilities", "languages", "name",
                                                "selectConfiguration", "updateMethod", "version",
                                                "workDir"}));
  EXPECT_EQ(os->GetString("name"), "osx");
  EXPECT_EQ(os->GetString("arch"), "x86_64");
  EXPECT_EQ(os->GetString("workDir").ToString(), workDir_.string());
  EXPECT_EQ(os->GetString("selectConfiguration"), "Demo");
  EXPECT_EQ(os->GetString("updateMethod"), "restart");
  EXPECT_EQ(os->GetType("languages"), VTYPE_LIST);
  std::string version = os->GetString("version").ToString();
  // Two dots mean three parts, as in 10.15.7.
  EXPECT_EQ(std::count(version.begin(), version.end(), '.'), 2) << version;
  CefRefPtr<CefDictionaryValue> capabilities = os->GetDictionary("capabilities");
  EXPECT_TRUE(capabilities->GetBool("clipboard"));
  EXPECT_TRUE(capabilities->GetBool("fileDialogs"));

  CefRefPtr<CefDictionaryValue> analytics = info->GetDictionary("analytics");
  EXPECT_FALSE(analytics->GetBool("started"));
  EXPECT_TRUE(analytics->GetBool("enabled"));
  EXPECT_EQ(analytics->GetString("session").ToString(), analytics_->session);

  CefRefPtr<CefDictionaryValue> versions = info->GetDictionary("version");
  EXPECT_EQ(ToJson(versions->GetDictionary("launcher")),
            ToJson(VersionInfo::GetLauncher().Serialize()));
  EXPECT_FALSE(versions->GetBool("debug"));
  EXPECT_EQ(versions->GetType("debug"), VTYPE_BOOL);
  for (const char* key : {"sessionUrl", "authUrl", "apiUrl", "metaUrl", "manifestUrl"}) {
    // rfind with start position 0 can match only at the beginning, so a result of 0 means the URL
    // starts with the scheme.
    EXPECT_EQ(versions->GetString(key).ToString().rfind("https://", 0), 0u) << key;
  }
  EXPECT_EQ(versions->GetString("metaUrl").ToString().substr(
                versions->GetString("metaUrl").ToString().size() - 3),
            "/ts");
  const std::string manifest = versions->GetString("manifestUrl").ToString();
  // "/ts/launcher.json" is 17 characters long; a shorter URL would make substr throw instead of
  // failing the comparison.
  EXPECT_EQ(manifest.substr(manifest.size() - 17), "/ts/launcher.json");

  // Delivered once, whichever window asks next.
  CefRefPtr<PageBrowser> other = new PageBrowser();
  EXPECT_FALSE(Info(other)->GetDictionary("os")->HasKey("selectConfiguration"));
  EXPECT_FALSE(Info(browser)->GetDictionary("os")->HasKey("selectConfiguration"));
}

TEST_F(SystemInfoTest, OptionalKeysFollowWhatIsKnown) {
  // The old dispatcher is destroyed on the UI thread before Build sets up another, this time with
  // a lock folder and no launch configuration.
  OnUi([&] { dispatcher_.reset(); });
  Build(root_ / "lock", boost::none);
  CefRefPtr<PageBrowser> browser = new PageBrowser();
  CefRefPtr<CefDictionaryValue> os = Info(browser)->GetDictionary("os");
  EXPECT_FALSE(os->HasKey("selectConfiguration"));
  EXPECT_FALSE(os->HasKey("java"));
  EXPECT_EQ(os->GetString("lockDir").ToString(), (root_ / "lock").string());

  // Set after the dispatcher was built and has already answered once, so the next reply must read
  // the value at request time.
  VersionInfo::SetBootstrap(VersionInfo("2.1", "abc", "2026-01-01"));
  CefRefPtr<CefDictionaryValue> bootstrap =
      Info(browser)->GetDictionary("version")->GetDictionary("bootstrap");
  ASSERT_TRUE(bootstrap);
  EXPECT_EQ(bootstrap->GetString("name"), "2.1");
  EXPECT_EQ(bootstrap->GetString("commit"), "abc");
  EXPECT_EQ(bootstrap->GetString("time"), "2026-01-01");
}

TEST_F(SystemInfoTest, JavaInstallationIsReported) {
  RequestDispatcher::Handlers handlers;
  SystemInfoRequest request(workDir_, boost::none,
                            JavaInstallation(JavaInstallation::BUNDLED, "/runtime/bin/java"),
                            analytics_, nullptr);
  CefRefPtr<CefDictionaryValue> java;
  // The result leaves the lambda through a captured reference and is read right after, which
  // relies on OnUi returning only once the task has run.
  OnUi([&] { java = request.Describe()->GetDictionary("os")->GetDictionary("java"); });
  ASSERT_TRUE(java);
  EXPECT_EQ(java->GetString("executable"), "/runtime/bin/java");
  EXPECT_EQ(java->GetString("source"), "bundled");
}

TEST_F(SystemInfoTest, AnalyticsStateAsItIsNow) {
  CefRefPtr<PageBrowser> browser = new PageBrowser();
  // Without this call the first test sees started false and enabled true. Both are flipped here,
  // so the reply must reflect the current state and not defaults.
  EXPECT_TRUE(Send(browser, "disable_analytics"));
  CefRefPtr<CefDictionaryValue> analytics = Info(browser)->GetDictionary("analytics");
  EXPECT_FALSE(analytics->GetBool("enabled"));
  EXPECT_TRUE(analytics->GetBool("started"));
}

}  // namespace
}  // namespace uitest
