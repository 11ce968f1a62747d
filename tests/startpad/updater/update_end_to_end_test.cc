// The whole update on a copy of the built bundle: the startpad hands over to the real updater,
// which downloads, verifies and unpacks a new application and starts it again. A stand-in
// launcher library records the launcher's start.

#include <chrono>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include <boost/filesystem.hpp>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "shared/io/SHA1.h"
#include "support/http/TestHttpServer.h"
#include "support/startpad/ChildProcess.h"
#include "support/startpad/LogLines.h"
#include "support/startpad/TempFolder.h"
#include "support/startpad/ZipWriter.h"

namespace {

namespace fs = boost::filesystem;
using ::testing::Contains;
using ::testing::HasSubstr;
using ::testing::IsSupersetOf;

constexpr char kLauncherLibrary[] = "Contents/Frameworks/launcher.framework/liblauncher.so";
constexpr char kUpdater[] = "Contents/Tessarion Updater.app/Contents/MacOS/patchrunner";

// The application as this build makes it: the startpad, the updater and, in place of the
// launcher library, the stand-in.
void LayOutApplication(const fs::path& bundle, const std::string& startpad) {
  fs::create_directories(bundle / "Contents/MacOS");
  fs::create_directories((bundle / kLauncherLibrary).parent_path());
  fs::create_directories((bundle / kUpdater).parent_path());
  // The temporary stream is closed at the end of this statement, so the bytes are in the file
  // before its permissions are set below.
  std::ofstream((bundle / "Contents/MacOS/startpad").string(), std::ios::binary) << startpad;
  fs::copy_file(LAUNCHER_STANDIN, bundle / kLauncherLibrary);
  fs::copy_file(fs::path(BUNDLE_DIR) / kUpdater, bundle / kUpdater);
  for (const char* program : {"Contents/MacOS/startpad", kUpdater})
    fs::permissions(bundle / program, fs::perms(0755));
}

// Every folder of |root| as an entry before what it holds, paths relative to |root|.
void CollectEntries(const fs::path& root, const fs::path& folder,
                    std::vector<test::ZipEntry>& entries) {
  std::vector<fs::path> children(fs::directory_iterator(folder), fs::directory_iterator{});
  // A directory iterator promises no order; sorting makes the archive's entry order the same in
  // each run.
  std::sort(children.begin(), children.end());
  for (const fs::path& child : children) {
    const std::string name = fs::relative(child, root).generic_string();
    if (fs::is_directory(child)) {
      // The trailing slash marks a folder entry. It is added before the recursion, so that the
      // folder exists when the unpacker reaches the files in it.
      entries.push_back({name + "/", ""});
      CollectEntries(root, child, entries);
    } else {
      entries.push_back({name, test::ReadFileBytes(child.string())});
    }
  }
}

// Fixture with two separate trees: temp holds the installed bundle, its user data and the records
// the programs leave, while remote holds what the HTTP server offers as manifest and archive. The
// programs run as real processes, so the tests see them through exit codes, files and the server's
// request counts.
class UpdateEndToEndTest : public ::testing::Test {
 protected:
  void SetUp() override {
    oldStartpad = test::ReadFileBytes(std::string(BUNDLE_DIR) + "/Contents/MacOS/startpad");
    // Any other bytes make another startpad; trailing ones leave it runnable.
    newStartpad = oldStartpad + "\nnewer build\n";
    LayOutApplication(temp.path() / "Tessarion.app", oldStartpad);
    // The tests compare log lines and arguments with this path as text, so symbolic links in it
    // are resolved first.
    bundle = fs::canonical(temp.path() / "Tessarion.app").string();
    contents = bundle + "/Contents";

    const fs::path staging = temp.path() / "staging";
    LayOutApplication(staging, newStartpad);
    // The installed bundle has no runtime folder. Its presence later shows that the archive was
    // unpacked, and its absence that nothing was.
    temp.write("staging/Contents/runtime/jre-x64/17/bin/java", "#!/bin/sh\n");
    std::vector<test::ZipEntry> entries;
    // With the staging folder as root the entry names begin with "Contents/", the layout in which
    // the update expects an application.
    CollectEntries(staging, staging, entries);
    test::WriteZip(remote.at("app.zip"), entries);
    archiveDigest = SHA1::from_file(remote.at("app.zip"));

    for (const char* folder : {"data", "start"})
      fs::create_directories(temp.at(folder));
    server.Start();
  }
  void TearDown() override { server.Stop(); }

  void serveManifest(const std::string& appLink, const std::string& downloadHash) {
    // The two digests cover different things: apphash is that of the new startpad program,
    // downloadhash that of the archive. An installed startpad with another apphash counts as
    // outdated, and after the update the installed one matches, so the relaunched application goes
    // on to the launcher.
    remote.write("ts/launcher.json", R"({"osx": {"apphash": ")" + SHA1::from_string(newStartpad) +
                                         R"(", "applink": ")" + server.Url(appLink) +
                                         R"(", "downloadhash": ")" + downloadHash + R"("}})");
  }
  // Keeps user data, alerts and the launcher's record inside the temporary folder and directs the
  // manifest request to the test server.
  std::map<std::string, std::string> environment() const {
    return {{"XDG_DATA_HOME", temp.at("data")},
            {"TESSARION_MANIFEST_URL", server.Url("/ts/launcher.json")},
            {"TESSARION_ALERT_FILE", temp.at("alerts.txt")},
            {"STANDIN_LAUNCHER_RECORD", temp.at("launcher-record.txt")}};
  }
  // Runs the bundle's startpad with |switches| to its end; its exit code.
  int runStartpad(const std::vector<std::string>& switches) {
    std::vector<std::string> command = {contents + "/MacOS/startpad"};
    command.insert(command.end(), switches.begin(), switches.end());
    test::ChildProcess startpad(command, environment(), temp.at("start"));
    return startpad.wait();
  }
  // The updater and the application it starts run on after the startpad: wait for a file.
  static bool waitForText(const std::string& file, const std::string& text) {
    // A steady clock keeps the limit of 120 seconds independent of changes to the system time.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (test::ReadFileBytes(file).find(text) == std::string::npos) {
      if (std::chrono::steady_clock::now() > deadline)
        return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
  }
  bool launcherStarted() const {
    return waitForText(temp.at("launcher-record.txt"), "RunLauncher\n");
  }
  std::string installedStartpad() const {
    return test::ReadFileBytes(contents + "/MacOS/startpad");
  }
  std::vector<std::string> nativeLog() const {
    return test::LogLines(temp.at("data/tessarion/nativelog.txt"));
  }
  std::vector<std::string> updaterLog() const {
    return test::LogLines(temp.at("data/tessarion/updaterlog.txt"));
  }
  // The old application still starts the launcher.
  void expectTheOldApplicationStarts() {
    EXPECT_EQ(oldStartpad, installedStartpad());
    // A record from an earlier start would satisfy launcherStarted() at once, so it goes before
    // the new start.
    fs::remove(temp.at("launcher-record.txt"));
    // Without --skipUpdate the startpad would look at the manifest, find itself outdated and hand
    // over to the updater again.
    EXPECT_EQ(0, runStartpad({"--skipUpdate"}));
    EXPECT_TRUE(launcherStarted()) << test::ReadFileBytes(temp.at("alerts.txt"))
                                   << test::ReadFileBytes(temp.at("data/tessarion/nativelog.txt"));
    EXPECT_THAT(nativeLog(), Contains("Application Hash: " + SHA1::from_string(oldStartpad)));
  }

  test::TempFolder temp;
  test::TempFolder remote;
  test::TestHttpServer server{remote.path()};
  std::string oldStartpad, newStartpad, bundle, contents, archiveDigest;
};

TEST_F(UpdateEndToEndTest, AnOutdatedApplicationIsReplacedAndStartedAgain) {
  serveManifest("/app.zip", archiveDigest);
  // Exit code 0 comes from the old startpad, which ends after handing over. The update is still
  // going on at that point, hence the wait for the launcher before anything is checked.
  EXPECT_EQ(0, runStartpad({"--lockDir", "locks"}));
  ASSERT_TRUE(launcherStarted()) << test::ReadFileBytes(temp.at("alerts.txt"));

  EXPECT_EQ(newStartpad, installedStartpad());
  EXPECT_THAT(nativeLog(), Contains("Application Hash: " + SHA1::from_string(newStartpad)))
      << "the new startpad started the launcher";
  EXPECT_TRUE(fs::exists(contents + "/runtime/jre-x64/17/bin/java"));
  EXPECT_FALSE(fs::exists(contents + "/tmp/tmpLauncher.tmp"));
  EXPECT_EQ(1u, server.CountRequests("/app.zip"));
  const std::vector<std::string> expected = {"Native update needed", "Downloaded config",
                                             "Native launcher outdated!",
                                             "Starting application: " + bundle};
  // Checks that the lines are present, whatever else is logged and in whatever order.
  EXPECT_THAT(updaterLog(), IsSupersetOf(expected));
  const std::string record = test::ReadFileBytes(temp.at("launcher-record.txt"));
  EXPECT_THAT(record, HasSubstr("\n--nativePath\n" + bundle + "\n--nativeStartupPath\n" + contents +
                                "\n--nativeExecutable\n" + contents + "/MacOS/startpad\n--lockDir\n" +
                                "locks\n"))
      << "the relaunched application gets the original arguments";
  EXPECT_THAT(record, ::testing::Not(HasSubstr("--nativeLauncherVersion")));
}

TEST_F(UpdateEndToEndTest, AWrongDigestInstallsNothing) {
  // As long as a SHA-1 digest in hexadecimal, but not the digest of the archive that the server
  // delivers.
  serveManifest("/app.zip", std::string(40, '0'));
  EXPECT_EQ(0, runStartpad({}));
  ASSERT_TRUE(waitForText(temp.at("alerts.txt"), "Unable to update the Tessarion Native Launcher"));
  // A download with the wrong digest is tried three times in all before the alert is raised.
  EXPECT_EQ(3u, server.CountRequests("/app.zip"));
  EXPECT_FALSE(fs::exists(contents + "/tmp/tmpLauncher.tmp"));
  EXPECT_FALSE(fs::exists(contents + "/runtime"));
  expectTheOldApplicationStarts();
}

TEST_F(UpdateEndToEndTest, AnUpdaterKilledDuringTheDownloadLeavesAWorkingApplication) {
  const std::string stalled = "/_test/stall/200000";
  serveManifest(stalled, archiveDigest);
  // Started directly with the arguments an update needs, because a process started by the startpad
  // would be out of this test's reach and could not be killed.
  test::ChildProcess updater({bundle + "/" + kUpdater, "--nativePath", bundle,
                              "--nativeStartupPath", contents, "--nativeExecutable",
                              contents + "/MacOS/startpad"},
                             environment(), temp.at("start"));
  ASSERT_TRUE(updater.started());
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
  // Killing must wait until the server has seen the request; an updater killed earlier would not
  // have been in the middle of its download.
  while (server.CountRequests(stalled) == 0 && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  ASSERT_EQ(1u, server.CountRequests(stalled));
  updater.kill();
  // The installation is not touched until the archive has been downloaded, so the old startpad
  // must be unchanged and still able to start the launcher.
  expectTheOldApplicationStarts();
}

}  // namespace
