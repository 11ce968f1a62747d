/*
 * Builds client starters directly, without intake or preparation, and checks what construction
 * alone derives from a version: the download queue with names, paths and digests, the native
 * libraries and the classpath. The first test covers a full version with libraries of three kinds;
 * the second covers one with no libraries at all.
 */
#include <string>
#include <vector>

#include <boost/filesystem.hpp>
#include <gtest/gtest.h>

#include "../fixtures/InstanceFixture.h"
#include "shared/game/Downloadable.h"
#include "shared/game/GameLibrary.h"
#include "shared/game/LoggerConfig.h"

namespace instances_test {
namespace {

class StarterTest : public InstanceTest {
 protected:
  // The |json| text is added to the failure message because the caller sees just the library.
  // |error| is needed for the call and is not examined.
  GameLibrary Library(const std::string& json) {
    boost::optional<LaunchError> error;
    boost::optional<GameLibrary> library = GameLibrary::Create(Dict(json), error);
    EXPECT_TRUE(library) << json;
    return *library;
  }
};

TEST_F(StarterTest, QueueNativesAndClasspathFollowTheVersion) {
  std::string digest = "0123456789abcdef0123456789abcdef01234567";
  // The companion digest is in capitals and ends in a line break, while the check further down
  // expects lower case without the break, so both steps of tidying are covered.
  Serve("libraries/d/e/3/e-3.jar.sha1", "ABCDEF0123ABCDEF0123ABCDEF0123ABCDEF0123\n");
  // One plain library with a described artifact, one with a native classifier, and one with
  // nothing but a name, whose path and address must be derived: d:e:3 becomes d/e/3/e-3.jar.
  std::vector<GameLibrary> libraries = {
      Library(R"({"name": "a.b:c:1.0", "downloads": {"artifact":
          {"size": 11, "sha1": ")" + digest + R"(", "url": "http://127.0.0.1:1/c.jar"}}})"),
      Library(R"({"name": "n.x:nat:2.0", "classifier": "natives-osx",
          "extract": {"exclude": ["META-INF/"]}, "downloads": {"classifiers": {"natives-osx":
          {"size": 22, "sha1": ")" + digest + R"(", "url": "http://127.0.0.1:1/n.jar"}}}})"),
      Library(R"({"name": "d:e:3"})"),
  };
  boost::optional<LaunchError> error;
  auto loggerConfig = LoggerConfig::Create(
      Dict(R"({"client": {"type": "log4j2-xml", "argument": "-Dlog=${path}",
          "file": {"id": "client-1.xml", "url": "http://127.0.0.1:1/l.xml", "size": 33}}})"),
      "client", error);
  ASSERT_TRUE(loggerConfig);
  CefRefPtr<GameFile> jar = GameFile::Create(
      "1.0", Dict(R"({"size": 44, "sha1": ")" + digest + R"(", "url": "http://127.0.0.1:1/j"})"));

  ClientStarter starter(3, callbacks_, "1.0", jar, loggerConfig, libraries,
                        AssetIndex::Create("idx", nullptr), {}, "/usr/bin/java", {}, {}, {},
                        "game.Main", workDir_, workDir_ / "game");

  const auto& queue = starter.GetDownloadQueue();
  ASSERT_EQ(queue.size(), 5u);
  std::vector<std::string> names;
  std::vector<fs::path> targets;
  for (const auto& entry : queue) {
    names.push_back(entry->displayName);
    targets.push_back(entry->target);
    // Entries made from the version are verified by digest, unlike asset objects, whose entries
    // have this off.
    EXPECT_TRUE(entry->verifyHash);
  }
  // The jar leads, the log configuration follows, and the libraries keep the order of the version.
  EXPECT_EQ(names, (std::vector<std::string>{"1.0.jar", "client-1.xml", "c-1.0.jar",
                                             "nat-2.0-natives-osx.jar", "e-3.jar"}));
  fs::path libs = workDir_ / "libraries";
  EXPECT_EQ(targets, (std::vector<fs::path>{
                         workDir_ / "versions/1.0/1.0.jar",
                         workDir_ / "assets/log_configs/client-1.xml",
                         libs / "a/b/c/1.0/c-1.0.jar", libs / "n/x/nat/2.0/nat-2.0-natives-osx.jar",
                         libs / "d/e/3/e-3.jar"}));
  // A described address is used as given; the last library has none and gets one on the store
  // below.
  EXPECT_EQ(queue[0]->url, "http://127.0.0.1:1/j");
  EXPECT_EQ(queue[1]->expectedSize.load(), boost::optional<uint64_t>(33));
  EXPECT_EQ(queue[4]->url, server_->Url("/libraries/d/e/3/e-3.jar"));
  // The digest of a library without one comes from its companion file.
  EXPECT_EQ(queue[4]->expectedSha1Future.get(), boost::optional<std::string>("abcdef0123abcdef0123abcdef0123abcdef0123"));
  EXPECT_EQ(queue[2]->expectedSha1Future.get(), boost::optional<std::string>(digest));

  ASSERT_EQ(starter.GetNatives().size(), 1u);
  EXPECT_EQ(starter.GetNatives()[0].first.relativePath, "n/x/nat/2.0/nat-2.0-natives-osx.jar");
  // The same entry is shared with the queue, not a second one for the same file.
  EXPECT_EQ(starter.GetNatives()[0].second, queue[3]);

  // The native library is left out, and the client jar comes last, after the libraries.
  EXPECT_EQ(starter.GetClasspath(), (libs / "a/b/c/1.0/c-1.0.jar").string() + ":" +
                                        (libs / "d/e/3/e-3.jar").string() + ":" +
                                        (workDir_ / "versions/1.0/1.0.jar").string());
  EXPECT_EQ(starter.GetAssetsDir(), workDir_ / "assets");
  // Both counters stay at zero because Prepare has not run, even though sizes are already stated.
  EXPECT_EQ(starter.GetTotalBytes(), 0u);
  EXPECT_EQ(starter.GetDoneBytes(), 0u);
  EXPECT_TRUE(starter.GetNativesDir().empty());
}

TEST_F(StarterTest, VersionWithoutLibrariesHasTheJarAloneOnTheClasspath) {
  // The empty list must not leave a stray separator before the jar.
  auto starter = MakeBareStarter({}, AssetIndex::Create("idx", nullptr));
  ASSERT_EQ(starter->GetDownloadQueue().size(), 1u);
  EXPECT_EQ(starter->GetClasspath(), (workDir_ / "versions/1.0/1.0.jar").string());
  EXPECT_TRUE(starter->GetNatives().empty());
}

}  // namespace
}  // namespace instances_test
