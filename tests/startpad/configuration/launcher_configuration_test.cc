/*
 * Checks how a launcher manifest is fetched, read and turned into update decisions. The base
 * fixture points the settings at a URL the fetch refuses, so a LauncherConfiguration built there
 * stays empty and a test can fill it from a document or set its fields by hand. The derived
 * fixture serves files from a local HTTP server, so that constructing the configuration really
 * fetches. The constructor does the fetching, so manifestUrl and latestJava must be set before it
 * runs. Results are read from the configuration's fields, from the recorded rollout values and
 * from the log file.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "startpad/configuration/JsonParser.h"
#include "startpad/configuration/LauncherConfiguration.h"
#include "startpad/configuration/ManifestUrl.h"
#include "startpad/configuration/Settings.h"
#include "startpad/files/LogFile.h"
#include "startpad/platform/PlatformOSX.h"
#include "support/http/TestHttpServer.h"
#include "support/startpad/CannedHttpServer.h"
#include "support/startpad/StartpadEnvironment.h"

namespace {

using Arguments = std::vector<std::string>;

constexpr char kHashA[] = "0123456789abcdef0123456789abcdef01234567";
constexpr char kHashAUpper[] = "0123456789ABCDEF0123456789ABCDEF01234567";
// Has 40 hex digits like kHashA, so it counts as a known hash that differs, unlike a malformed
// string.
constexpr char kHashB[] = "89abcdef0123456789abcdef0123456789abcdef";
// A URL that is never fetched: plain http to another machine.
constexpr char kRefusedUrl[] = "http://manifest.invalid/ts/launcher.json";

// Keeps the calls in a list, so that a call with 0 can be told from no call at all.
class RecordingPlatform : public PlatformOSX {
 public:
  using PlatformOSX::PlatformOSX;
  void setRolloutPercent(int percent) override { rollout.push_back(percent); }
  std::vector<int> rollout;
};

class LauncherConfigurationTest : public testing::Test {
 protected:
  // Settings keeps a reference to the argument vector, so arguments_ is a member that outlives
  // settings_. The URL is replaced after construction because the Settings constructor fills
  // manifestUrl itself.
  void SetUp() override {
    arguments_ = environment_.Arguments();
    settings_ = std::make_unique<Settings>(&platform_, arguments_);
    settings_->manifestUrl = kRefusedUrl;
  }

  // The first three bytes are the UTF-8 mark that a new log begins with. A file shorter than that
  // would make substr throw.
  std::string Log() const {
    return test::ReadFileBytes(environment_.temp().at("nativelog.txt")).substr(3);
  }
  // Moves the write position back to just after the mark but does not shorten the file. Older text
  // that is longer than the new text leaves its tail behind, so a caller compares a prefix or
  // relies on the new lines covering the old ones.
  void ClearLog() { log_.file.stream.seekp(3); }

  // A configuration that fetched nothing, filled from |document|.
  std::unique_ptr<LauncherConfiguration> Parsed(const std::string& document, bool* parsed) {
    // The constructor tries the URL in the settings first; with the refused one it leaves the
    // fields empty for the parser.
    auto configuration = std::make_unique<LauncherConfiguration>(&platform_, *settings_, log_);
    *parsed = JsonParser::parseLauncherConfiguration(document, *configuration, *settings_,
                                                     platform_);
    return configuration;
  }

  // Must come first: the log file lives in its temporary folder, and members are destroyed in
  // reverse order.
  test::StartpadEnvironment environment_;
  LogFile log_{environment_.temp().at("nativelog.txt"), false, false};
  RecordingPlatform platform_{log_};
  Arguments arguments_;
  std::unique_ptr<Settings> settings_;
};

TEST_F(LauncherConfigurationTest, DocumentsAndTheirFields) {
  struct Case {
    std::string document;
    bool parses;
    std::string appHash, appLink, downloadHash, jreVersion, jreUrl, jarSha1, jarLzmaUrl;
    // Empty means setRolloutPercent was not called because the document has no "osx" object; {0}
    // means there was such an object but no usable percentage.
    std::vector<int> rollout;
  };
  // A document parses if it is JSON, whatever its root is. Without "downloadhash" the download
  // hash takes the value of "apphash": "h" gives "h", while an explicit "d" stays "d". Among the
  // strings, true is read as "true" but the number 5 as empty. Percentages are cut toward zero
  // (12.9 gives 12, -3.7 gives -3), 1e300 is held at the largest 32-bit integer, and the string
  // "50" gives 0.
  const std::vector<Case> cases = {
      {"", false, "", "", "", "", "", "", "", {}},
      {"<html>error</html>", false, "", "", "", "", "", "", "", {}},
      {"{}", true, "", "", "", "", "", "", "", {}},
      {"[1, 2]", true, "", "", "", "", "", "", "", {}},
      {"\"text\"", true, "", "", "", "", "", "", "", {}},
      {R"({"osx": {"apphash": "h", "applink": "l", "rolloutPercent": 40,
                   "64": {"jre": {"version": "v", "url": "u"}}},
           "java": {"sha1": "j", "lzma": {"url": "z"}}})",
       true, "h", "l", "h", "v", "u", "j", "z", {40}},
      {R"(// comments are fine
          {"osx": {/* here too */ "apphash": "h", "downloadhash": "d"}})",
       true, "h", "", "d", "", "", "", "", {0}},
      {R"({"osx": {"apphash": true, "applink": 5, "rolloutPercent": 12.9}})", true, "true", "",
       "true", "", "", "", "", {12}},
      {R"({"osx": {"rolloutPercent": true}})", true, "", "", "", "", "", "", "", {1}},
      {R"({"osx": {"rolloutPercent": "50"}})", true, "", "", "", "", "", "", "", {0}},
      {R"({"osx": {"rolloutPercent": -3.7}})", true, "", "", "", "", "", "", "", {-3}},
      {R"({"osx": {"rolloutPercent": 1e300}})", true, "", "", "", "", "", "", "",
       {2147483647}},
      // Entries of the wrong kind count as missing.
      {R"({"osx": [1], "java": "x"})", true, "", "", "", "", "", "", "", {}},
      {R"({"osx": null})", true, "", "", "", "", "", "", "", {}},
      {R"({"osx": {"64": [], "32": {"jre": {"version": "32-bit"}}}})", true, "", "", "", "", "",
       "", "", {0}},
      {R"({"osx": {"64": {"jre": "v"}}, "java": {"lzma": 3, "sha1": null}})", true, "", "", "",
       "", "", "", "", {0}},
      {R"({"windows": {"apphash": "w"}})", true, "", "", "", "", "", "", "", {}},
      // Nesting is read up to the reader's depth limit; past it the text is no manifest.
      {R"({"osx": {"apphash": "h"}, "x": )" + std::string(100, '[') + std::string(100, ']') +
           "}",
       true, "h", "", "h", "", "", "", "", {0}},
      {std::string(5000, '[') + std::string(5000, ']'), false, "", "", "", "", "", "", "", {}},
      {R"({"osx": )" + std::string(2000, '[') + R"({"apphash": "h"})", false, "", "", "", "",
       "", "", "", {}},
  };
  for (const Case& c : cases) {
    // The platform is shared by the whole table, so the previous case's calls must go first.
    platform_.rollout.clear();
    bool parsed = false;
    auto configuration = Parsed(c.document, &parsed);
    EXPECT_EQ(c.parses, parsed) << c.document;
    EXPECT_EQ(c.appHash, configuration->appHash) << c.document;
    EXPECT_EQ(c.appLink, configuration->appLink) << c.document;
    EXPECT_EQ(c.downloadHash, configuration->downloadHash) << c.document;
    EXPECT_EQ(c.jreVersion, configuration->jreVersion) << c.document;
    EXPECT_EQ(c.jreUrl, configuration->jreUrl) << c.document;
    EXPECT_EQ(c.jarSha1, configuration->jarSha1) << c.document;
    EXPECT_EQ(c.jarLzmaUrl, configuration->jarLzmaUrl) << c.document;
    EXPECT_EQ(c.rollout, platform_.rollout) << c.document;
  }
}

TEST_F(LauncherConfigurationTest, NativeUpdateDecisions) {
  struct Case {
    // 0 turns native updates off, 1 compares the hashes, 2 forces an update; Settings derives them
    // from --skipUpdate, no switch and --repair.
    int32_t updateMode;
    std::string installed;
    std::string manifest;
    bool update;
    std::string line;
  };
  // The mode is decided before the hashes, so 2 updates even with an empty manifest hash. In mode
  // 1 the manifest hash must be well formed: the leading space is not trimmed and makes it
  // unknown, which means no update. Letter case is ignored, and an empty installed hash differs
  // from a known one, so it leads to an update.
  const std::vector<Case> cases = {
      {1, kHashA, kHashA, false, "Native launcher is current"},
      {1, kHashA, kHashAUpper, false, "Native launcher is current"},
      {1, kHashA, " " + std::string(kHashA), false, "Native launcher hash unknown, no native update"},
      {1, kHashA, kHashB, true, "Native update needed"},
      {1, "", kHashB, true, "Native update needed"},
      {1, kHashA, "", false, "Native launcher hash unknown, no native update"},
      {1, kHashA, "not-a-digest", false, "Native launcher hash unknown, no native update"},
      {0, kHashA, kHashB, false,
       "Native update ignored because of command line options or previous update failure."},
      {2, kHashA, kHashA, true, "Native update forced"},
      {2, kHashA, "", true, "Native update forced"},
  };
  for (const Case& c : cases) {
    LauncherConfiguration configuration(&platform_, *settings_, log_);
    settings_->updateMode = c.updateMode;
    settings_->appHash = c.installed;
    configuration.appHash = c.manifest;
    // Must follow the construction above, whose fetch attempt writes lines of its own.
    ClearLog();
    const bool update = configuration.shouldUpdateNativeLauncher();
    log_.file.stream.flush();
    EXPECT_EQ(c.update, update) << c.updateMode << " " << c.installed << " " << c.manifest;
    // Compares just the start, since longer lines of an earlier case may still follow. The extra
    // character takes in the line end: "Native update needed" has 20 characters and 21 are
    // compared, so a longer line with the same beginning fails.
    EXPECT_EQ(c.line + "\n", Log().substr(0, c.line.size() + 1)) << c.manifest;
    EXPECT_EQ(c.update, configuration.needsUpdate()) << "the runtime never updates itself here";
  }
}

TEST_F(LauncherConfigurationTest, RuntimeLauncherAndRunningWithoutManifest) {
  LauncherConfiguration configuration(&platform_, *settings_, log_);
  // A runtime version that differs from the installed one still asks for no runtime update.
  configuration.jreVersion = "other";
  EXPECT_FALSE(configuration.shouldUpdateJavaRuntime());
  EXPECT_FALSE(configuration.canRunWithoutConfig());
  // Set after construction and yet seen by the next call, so the configuration reads the live
  // settings and not a copy.
  settings_->latestJava = "1.8.0_74";
  EXPECT_TRUE(configuration.canRunWithoutConfig());

  ClearLog();
  EXPECT_TRUE(configuration.shouldUpdateJavaLauncher());
  log_.file.stream.flush();
  // 59 is the length of this line with its line end; what follows may be left over from before
  // ClearLog.
  EXPECT_EQ("We need to extract the launcher library, it doesn't exist!\n",
            Log().substr(0, 59));
}

TEST(ManifestUrlTest, OnlyHttpsOrLoopbackHttp) {
  struct Case {
    std::string url;
    bool allowed;
  };
  const std::vector<Case> cases = {
      {"https://meta.tessarion.net/ts/launcher.json", true},
      {"HTTPS://meta.tessarion.net/x", true},
      {"http://127.0.0.1:8080/ts/launcher.json", true},
      {"http://127.5.6.7/x", true},
      {"http://localhost/x", true},
      {"http://[::1]:80/x", true},
      {"http://meta.tessarion.net/ts/launcher.json", false},
      {"http://127.0.0.1.example.com/x", false},
      {"http://127.0.0.1@example.com/x", false},
      {"http://10.0.0.1/x", false},
      {"ftp://127.0.0.1/x", false},
      {"file:///etc/passwd", false},
      {"not a url", false},
      {"", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.allowed, ManifestUrl::isAllowed(c.url)) << c.url;
}

class ManifestFetchTest : public LauncherConfigurationTest {
 protected:
  void SetUp() override {
    // Creates settings_, which the tests of this fixture go on to change.
    LauncherConfigurationTest::SetUp();
    folder_.write("launcher.json", R"({"osx": {"apphash": ")" + std::string(kHashA) + R"("}})");
    server_.Start();
  }

  // Declared before the server, which is constructed with its path.
  test::TempFolder folder_;
  test::TestHttpServer server_{folder_.path()};
};

TEST_F(ManifestFetchTest, ALoadedManifest) {
  settings_->manifestUrl = server_.Url("/launcher.json");
  ClearLog();
  LauncherConfiguration configuration(&platform_, *settings_, log_);
  EXPECT_TRUE(configuration.loaded);
  EXPECT_EQ(kHashA, configuration.appHash);
  // The served document has no "downloadhash", so the fallback to "apphash" shows here too.
  EXPECT_EQ(kHashA, configuration.downloadHash);
  EXPECT_EQ("LauncherConfiguration from: " + server_.Url("/launcher.json") + "\n", Log());
}

// An installed runtime lets the launcher run without a manifest, so one failed try is enough then;
// with latestJava empty the constructor tries three times.
TEST_F(ManifestFetchTest, ThreeTriesWithoutARuntimeAndOneWithIt) {
  settings_->manifestUrl = server_.Url("/_test/short/5");
  LauncherConfiguration without(&platform_, *settings_, log_);
  EXPECT_FALSE(without.loaded);
  EXPECT_EQ(3u, server_.CountRequests("/_test/short/5"));

  // Without this the second count would include the first three requests and come to 4.
  server_.ClearRequests();
  settings_->latestJava = "1.8.0_74";
  ClearLog();
  LauncherConfiguration with(&platform_, *settings_, log_);
  EXPECT_FALSE(with.loaded);
  EXPECT_EQ(1u, server_.CountRequests("/_test/short/5"));
  // The whole log is compared, so this also fails if the three tries before had written more text
  // than the single one.
  EXPECT_EQ("LauncherConfiguration from: " + server_.Url("/_test/short/5") +
                "\nFailed to download config file\n",
            Log());
}

TEST_F(ManifestFetchTest, AnErrorStatusWithAJsonBodyIsNoManifest) {
  const std::string document = R"({"osx": {"apphash": ")" + std::string(kHashB) + R"("}})";
  test::CannedHttpServer failing(
      {test::CannedHttpServer::Answer("503 Service Unavailable", document)});
  settings_->manifestUrl = failing.Url("/ts/launcher.json");
  // With a runtime present there is one try, which matches the single canned answer and the single
  // status line expected below.
  settings_->latestJava = "1.8.0_74";
  ClearLog();
  LauncherConfiguration configuration(&platform_, *settings_, log_);
  // The body is a well-formed manifest, so it is the status alone that rejects it.
  EXPECT_FALSE(configuration.loaded);
  EXPECT_EQ("LauncherConfiguration from: " + settings_->manifestUrl +
                "\nManifest request answered with HTTP status 503\nFailed to download config "
                "file\n",
            Log());
}

TEST_F(ManifestFetchTest, ARefusedUrlIsNeverRequested) {
  settings_->manifestUrl = "http://example.com/ts/launcher.json";
  ClearLog();
  LauncherConfiguration configuration(&platform_, *settings_, log_);
  EXPECT_FALSE(configuration.loaded);
  // latestJava is empty, which would allow three tries, yet the refusal appears once: a refused
  // URL is not retried.
  EXPECT_EQ("LauncherConfiguration from: http://example.com/ts/launcher.json\n"
            "Refused manifest URL: only https, or http on this machine\n"
            "Failed to download config file\n",
            Log());
}

}  // namespace
