// The start-up from a copy of the built bundle, in which a stand-in launcher library records
// the calls it receives and a stand-in updater records its arguments.

#include <sys/stat.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <boost/filesystem.hpp>
#include <gtest/gtest.h>

#include "shared/io/SHA1.h"
#include "support/http/TestHttpServer.h"
#include "support/engine/ControlClient.h"
#include "support/startpad/ChildProcess.h"
#include "support/startpad/TempFolder.h"

namespace {

namespace fs = boost::filesystem;
using Lines = std::vector<std::string>;

// The UTF-8 byte order mark that opens the log.
constexpr char kMark[] = "\xEF\xBB\xBF";
// Has the 40 hex digits of a SHA-1 but differs from the copied executable's hash, so a manifest
// carrying it makes the startpad outdated.
constexpr char kOtherHash[] = "89abcdef0123456789abcdef0123456789abcdef";
constexpr uid_t kNobody = 65534;

// Only text closed by a newline counts as a line: "a\nb" gives just "a", and empty text gives no
// lines.
Lines SplitLines(const std::string& text) {
  Lines lines;
  size_t start = 0;
  for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
    lines.push_back(text.substr(start, end - start));
  return lines;
}

std::string OperatingSystemLine() {
  utsname name{};
  ::uname(&name);
  return std::string("Operating System: OSX ") + name.sysname + " " + name.release;
}

// Recurses into folders and, because the status follows links, copies a linked folder as a real
// one. The target files must not exist yet, since copy_file refuses to overwrite.
void CopyFolder(const fs::path& from, const fs::path& to) {
  fs::create_directories(to);
  for (const fs::directory_entry& entry : fs::directory_iterator(from)) {
    const fs::path target = to / entry.path().filename();
    if (fs::is_directory(entry.status()))
      CopyFolder(entry.path(), target);
    else
      fs::copy_file(entry.path(), target);
  }
}

// Copies the built bundle's startpad and runtime, with a stand-in updater, and either the
// built frameworks or the stand-in launcher library alone.
void CopyBundle(const fs::path& from, const fs::path& to, bool realLauncher) {
  const fs::path macos = to / "Contents/MacOS";
  fs::create_directories(macos);
  fs::copy_file(from / "Contents/MacOS/startpad", macos / "startpad");
  if (realLauncher) {
    CopyFolder(from / "Contents/Frameworks", to / "Contents/Frameworks");
  } else {
    const fs::path framework = to / "Contents/Frameworks/launcher.framework";
    fs::create_directories(framework);
    fs::copy_file(LAUNCHER_STANDIN, framework / "liblauncher.so");
  }
  const fs::path runtime = from / "Contents/runtime/jre-x64";
  if (fs::is_directory(runtime)) {
    fs::create_directories(to / "Contents/runtime/jre-x64");
    for (const fs::directory_entry& entry : fs::directory_iterator(runtime)) {
      const fs::path target = to / "Contents/runtime/jre-x64" / entry.path().filename();
      // The check needs symlink_status, as the plain status would describe what the link points
      // to. Existing links are recreated with the same target, and real folders are linked by
      // absolute path, so the runtime is never copied.
      if (fs::is_symlink(entry.symlink_status()))
        fs::create_symlink(fs::read_symlink(entry.path()), target);
      else
        fs::create_directory_symlink(fs::canonical(entry.path()), target);
    }
  }
  const fs::path updater = to / "Contents/Tessarion Updater.app/Contents/MacOS/patchrunner";
  fs::create_directories(updater.parent_path());
  // The script records its working directory and then one argument per line. It writes to a .part
  // file and renames it at the end, so a reader that sees the record finds it complete. The
  // temporary stream closes at the end of this statement, before the file is made executable.
  std::ofstream(updater.string()) << "#!/bin/sh\n"
                                     "{ pwd; for a in \"$@\"; do printf '%s\\n' \"$a\"; done; }"
                                     " > \"$STANDIN_UPDATER_RECORD.part\"\n"
                                     "mv \"$STANDIN_UPDATER_RECORD.part\" \"$STANDIN_UPDATER_RECORD\"\n";
  fs::permissions(updater, fs::perms(0755));
}

class StartupTest : public testing::Test {
 protected:
  // Read by SetUp, which runs after construction, so a derived fixture's answer takes effect.
  virtual bool RealLauncher() const { return false; }

  void SetUp() override {
    CopyBundle(BUNDLE_DIR, temp_.path() / "Tessarion.app", RealLauncher());
    // Resolved only after the copy, because canonical needs an existing path. All expected paths
    // are built from this one.
    bundle_ = fs::canonical(temp_.path() / "Tessarion.app").string();
    contents_ = bundle_ + "/Contents";
    executable_ = contents_ + "/MacOS/startpad";
    appHash_ = SHA1::from_file(executable_);
    data_ = temp_.at("data");
    fs::create_directories(data_);
    // Open to everyone because one test may run the startpad as an unprivileged user, who still
    // has to write its data here.
    fs::permissions(data_, fs::perms(0777));
    start_ = temp_.at("start");
    fs::create_directories(start_);
    fs::permissions(start_, fs::perms(0777));
    // Stays empty when the bundle has no runtime; tests use that to choose their expectations or
    // to skip.
    if (fs::is_directory(contents_ + "/runtime/jre-x64"))
      latestJava_ = fs::directory_iterator(contents_ + "/runtime/jre-x64")->path().filename().string();
    ServeManifest(appHash_);
    server_.Start();
    manifestUrl_ = server_.Url("/ts/launcher.json");
  }

  // Writes, for example, {"osx": {"apphash": "89ab..."}}. Tests call this again after the server
  // has started, and must do so before they run the startpad.
  void ServeManifest(const std::string& appHash) {
    remote_.write("ts/launcher.json", R"({"osx": {"apphash": ")" + appHash + R"("}})");
  }
  void RemoveRuntime() {
    fs::remove_all(contents_ + "/runtime");
    // Kept in step with the folder, since the expected log prints this version.
    latestJava_.clear();
  }

  // Runs the copied startpad with |switches| from the folder "start"; its exit status.
  int Run(const Lines& switches, std::map<std::string, std::string> environment = {},
          bool asNobody = false) {
    return Start(switches, std::move(environment), asNobody)->wait();
  }

  std::unique_ptr<test::ChildProcess> Start(const Lines& switches,
                                            std::map<std::string, std::string> environment = {},
                                            bool asNobody = false) {
    // emplace leaves an existing key alone, so a value passed in by the test wins over these
    // defaults. The manifest address is read at each start, which lets a test change it
    // beforehand.
    environment.emplace("XDG_DATA_HOME", data_);
    environment.emplace("TESSARION_ALERT_FILE", temp_.at("alerts.txt"));
    environment.emplace("TESSARION_MANIFEST_URL", manifestUrl_);
    environment.emplace("STANDIN_LAUNCHER_RECORD", temp_.at("launcher-record.txt"));
    environment.emplace("STANDIN_UPDATER_RECORD", temp_.at("updater-record.txt"));
    // Kept without the setpriv prefix added below, because setpriv replaces itself with the
    // startpad, which sees only its own arguments. The expected launcher record is built from this
    // list.
    arguments_ = {executable_};
    arguments_.insert(arguments_.end(), switches.begin(), switches.end());
    Lines command = arguments_;
    if (asNobody) {
      command.insert(command.begin(), {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534",
                                       "--clear-groups", "--"});
    }
    return std::make_unique<test::ChildProcess>(command, environment, start_);
  }

  std::string NativeLog() const { return test::ReadFileBytes(data_ + "/tessarion/nativelog.txt"); }
  std::string WorkFile(const std::string& name) const {
    return test::ReadFileBytes(data_ + "/tessarion/" + name);
  }
  std::string Alerts() const { return test::ReadFileBytes(temp_.at("alerts.txt")); }
  // Tests read an empty result as a launcher that was never called.
  Lines LauncherRecord() const {
    return SplitLines(test::ReadFileBytes(temp_.at("launcher-record.txt")));
  }
  // The updater runs on after the startpad has ended: wait for what it writes.
  Lines UpdaterRecord() const {
    // Waiting for the file to exist is enough, since the script renames it into place when
    // finished. After the deadline the read goes ahead anyway, so a missing updater shows up as a
    // failed comparison.
    const std::string file = temp_.at("updater-record.txt");
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (!fs::exists(file) && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    return SplitLines(test::ReadFileBytes(file));
  }
  size_t ManifestRequests() const { return server_.CountRequests("/ts/launcher.json"); }

  // The log up to the manifest check, for a start without switches that change folders.
  std::string RuntimeInfo(const std::string& workDir) const {
    return std::string(kMark) + "Native Launcher Version: 1662\n" + OperatingSystemLine() +
           "\nApplication Hash: " + appHash_ + "\nApplication Data directory: " + data_ +
           "/tessarion\nExecutable Path: " + executable_ + "\nApp Directory dir: " + contents_ +
           "\nStart dir: " + workDir + "\nLauncher dir: " + workDir + "\nTmpDir dir: " +
           contents_ + "/tmp\n(Optional) Java Launcher hash: \nJava Version: " + latestJava_ +
           "\nx64: 1\n";
  }

  // Builds the whole record in call order: version information first, then the launch with its
  // folder, Java path, lock folder, thread, working directory and arguments.
  Lines ExpectedLauncherRecord(const std::string& workDir, const std::string& lockDir) const {
    Lines expected = {"SetBootstrapVersionInfo", "1662"};
    const Lines record = LauncherRecord();
    // The commit cannot be known here, so it is taken from the actual record. A record that is too
    // short gets a placeholder, and the comparison then fails visibly.
    expected.push_back(record.size() > 2 ? record[2] : "<no commit>");
    expected.insert(expected.end(),
                    {"2018-09-26T14:09:27Z", "RunLauncher", fs::canonical(workDir).string()});
    const std::string java = contents_ + "/runtime/jre-x64/" + latestJava_ + "/bin/java";
    // The runtime entries are links, so an existing Java is expected by its resolved path;
    // otherwise the relative path is expected unresolved.
    expected.push_back(fs::exists(java) ? fs::canonical(java).string()
                                        : "./runtime/jre-x64/bin/java");
    expected.insert(expected.end(), {lockDir, "main thread 1", "working directory " + contents_,
                                     "argc " + std::to_string(arguments_.size())});
    expected.insert(expected.end(), arguments_.begin(), arguments_.end());
    return expected;
  }

  test::TempFolder temp_;
  // Has to precede the server, which is built on this folder's path.
  test::TempFolder remote_;
  test::TestHttpServer server_{remote_.path()};
  std::string bundle_, contents_, executable_, appHash_, data_, start_, latestJava_;
  std::string manifestUrl_;
  Lines arguments_;
};

TEST_F(StartupTest, ACurrentStartpadStartsTheLauncher) {
  ASSERT_EQ(0, Run({"--lockDir", "relative/lock", "--config", "demo"}));
  const std::string workDir = data_ + "/tessarion";
  EXPECT_EQ(RuntimeInfo(workDir) + "LauncherConfiguration from: " + manifestUrl_ +
                "\nNative launcher is current\n",
            NativeLog());
  const Lines record = LauncherRecord();
  ASSERT_GT(record.size(), 3u);
  // The commit's form is checked separately, because the expected record copies it from the actual
  // one and would accept any text.
  EXPECT_EQ(40u, record[2].size());
  EXPECT_EQ(std::string::npos, record[2].find_first_not_of("0123456789abcdef"));
  EXPECT_EQ(ExpectedLauncherRecord(workDir, "relative/lock"), record);
  EXPECT_EQ(latestJava_.empty() ? 3u : 1u, ManifestRequests());
  EXPECT_EQ("", Alerts());
  EXPECT_FALSE(fs::exists(temp_.at("updater-record.txt")));
}

TEST_F(StartupTest, AnOutdatedStartpadHandsOverToTheUpdater) {
  ServeManifest(kOtherHash);
  ASSERT_EQ(0, Run({"--workDir", "games", "--config", "demo"}));
  // The first entry is the updater's working directory, the folder the startpad was started from.
  // The original switches are passed on unchanged, with "games" still relative.
  EXPECT_EQ((Lines{fs::canonical(start_).string(), "--nativePath", bundle_, "--nativeStartupPath", contents_,
                   "--nativeExecutable", executable_, "--workDir", "games", "--config", "demo"}),
            UpdaterRecord());
  // The startpad itself resolves the relative folder against the one it was started from.
  const std::string workDir = fs::canonical(start_).string() + "/games";
  EXPECT_EQ(RuntimeInfo(workDir) + "LauncherConfiguration from: " + manifestUrl_ +
                "\nNative update needed\nWe need to update!\n",
            NativeLog());
  EXPECT_TRUE(LauncherRecord().empty());
  EXPECT_EQ("", Alerts());
}

TEST_F(StartupTest, AnUpdaterThatCannotStartIsReported) {
  ServeManifest(kOtherHash);
  // The manifest still asks for an update, but there is no program left to run. The startpad then
  // ends with 1 and does not fall back to the launcher.
  fs::remove_all(contents_ + "/Tessarion Updater.app");
  EXPECT_EQ(1, Run({}));
  const std::string updater = bundle_ + "/Contents/Tessarion Updater.app/Contents/MacOS/patchrunner";
  EXPECT_NE(std::string::npos,
            NativeLog().find("We need to update!\nUnable to start the updater " + updater +
                             ": No such file or directory\n"));
  EXPECT_EQ("Tessarion updater: Unable to update the Tessarion Native Launcher\n", Alerts());
  EXPECT_TRUE(LauncherRecord().empty());
}

TEST_F(StartupTest, WithoutManifestOrRuntimeTheGameCannotBeDownloaded) {
  RemoveRuntime();
  // A body cut short fails the transfer, so each of the three tries reaches the server. The start
  // ends with an alert but still exits with 0.
  manifestUrl_ = server_.Url("/_test/short/5");
  EXPECT_EQ(0, Run({}));
  EXPECT_EQ(3u, server_.CountRequests("/_test/short/5"));
  EXPECT_EQ(RuntimeInfo(data_ + "/tessarion") + "LauncherConfiguration from: " + manifestUrl_ +
                "\nFailed to download config file\n",
            NativeLog());
  EXPECT_EQ("Tessarion updater: Unable to download Tessarion. Please try again later.\n",
            Alerts());
  EXPECT_TRUE(LauncherRecord().empty());
}

TEST_F(StartupTest, WithoutManifestAnInstalledRuntimeStillStarts) {
  if (latestJava_.empty())
    GTEST_SKIP() << "the build laid out no runtime";
  // A 404 completes the transfer, so it is requested once, unlike the cut-off body that is tried
  // three times. The missing manifest does not prevent a start because a runtime is installed.
  manifestUrl_ = server_.Url("/_test/status/404/Not%20Found");
  EXPECT_EQ(0, Run({}));
  EXPECT_EQ(1u, server_.CountRequests("/_test/status/404/Not%20Found"));
  EXPECT_EQ(ExpectedLauncherRecord(data_ + "/tessarion", ""), LauncherRecord());
  EXPECT_EQ("", Alerts());
}

TEST_F(StartupTest, AManifestWithoutARuntimeStartsTheLauncherWithTheUnresolvedJavaPath) {
  RemoveRuntime();
  EXPECT_EQ(0, Run({}));
  const Lines record = LauncherRecord();
  ASSERT_GT(record.size(), 6u);
  // Index 6 follows two entries for the version call, the commit, its date, the launch call and
  // the working folder.
  EXPECT_EQ("./runtime/jre-x64/bin/java", record[6]);
  EXPECT_EQ(1u, ManifestRequests()) << "a manifest that arrives is not asked for again";
}

TEST_F(StartupTest, AnUnwritableExecutableStopsBeforeAnyRequest) {
  // Root may write to a file whatever its mode, so removing the write bits would prove nothing. A
  // root test run therefore starts the startpad as user 65534, while any other user takes the
  // write bits away.
  const bool root = ::geteuid() == 0;
  if (!root)
    fs::permissions(executable_, fs::perms(0555));
  // The unprivileged user writes its alerts and its log where the test reads them.
  temp_.write("alerts.txt", "");
  fs::permissions(temp_.at("alerts.txt"), fs::perms(0666));
  EXPECT_EQ(255, Run({}, {}, root));
  EXPECT_EQ(0u, ManifestRequests());
  EXPECT_EQ("Tessarion updater: Unable to start Tessarion, if you are running from a dmg, please "
            "drag to Applications and try again\n",
            Alerts());
  // The log ends with the runtime information, which places the stop ahead of the manifest check.
  EXPECT_EQ(RuntimeInfo(data_ + "/tessarion"), NativeLog());
  EXPECT_TRUE(LauncherRecord().empty());
}

TEST_F(StartupTest, AnUnusableWorkDirStopsWithItsMessage) {
  // The path exists but is a regular file, so it is rejected as a work folder before any request
  // is sent.
  const std::string file = temp_.write("not-a-folder", "x");
  EXPECT_EQ(1, Run({"--workDir", file}));
  EXPECT_EQ("Tessarion updater: Cannot start Tessarion in \"" + file +
                "\": the specified path is not a valid directory.\n",
            Alerts());
  EXPECT_EQ(0u, ManifestRequests());
  EXPECT_TRUE(LauncherRecord().empty());
}

TEST_F(StartupTest, ALauncherThatCannotStartEndsTheStartpadWithAFailure) {
  EXPECT_EQ(1, Run({}, {{"STANDIN_LAUNCHER_RESULT", "7"}}));
  const std::string log = NativeLog();
  // Takes the last line: the search starts before the final newline and finds the one ahead of it.
  // For "a\nb\n" that is index 1, leaving "b\n". With no earlier newline, npos + 1 wraps to 0 and
  // the whole log is compared.
  EXPECT_EQ("The launcher could not start: 7\n", log.substr(log.rfind('\n', log.size() - 2) + 1));
}

// The start-up with the built launcher library: the launcher window opens on the packaged
// launcher page, and quitting ends the startpad.
class RealLauncherStartupTest : public StartupTest {
 protected:
  bool RealLauncher() const override { return true; }
};

TEST_F(RealLauncherStartupTest, TheLauncherPageOpensAndQuittingEndsTheStartpad) {
  if (latestJava_.empty())
    GTEST_SKIP() << "the build laid out no runtime";
  const std::string control = temp_.at("control.sock");
  // Started without waiting, since the process has to stay alive while the test talks to it over
  // the socket.
  const std::unique_ptr<test::ChildProcess> startpad =
      Start({}, {{"TESSARION_CONTROL_SOCKET", control}});
  ASSERT_TRUE(startpad->started());
  bool shown = false;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
  // The window appears some time after the start, so the question is repeated until one reply
  // holds both the address and the title, or the deadline passes.
  while (!shown && std::chrono::steady_clock::now() < deadline) {
    const std::string reply = enginetest::SendControlCommand(control, "windows");
    shown = reply.find("\"url\":\"korvan://launcher/launcher.html\"") != std::string::npos &&
            reply.find("\"title\":\"Tessarion Launcher\"") != std::string::npos;
    if (!shown)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  EXPECT_TRUE(shown) << enginetest::SendControlCommand(control, "windows");
  // Sent even when the page never appeared, as the wait that follows needs the startpad to end.
  enginetest::SendControlCommand(control, "quit");
  EXPECT_EQ(0, startpad->wait());
  EXPECT_EQ(RuntimeInfo(data_ + "/tessarion") + "LauncherConfiguration from: " + manifestUrl_ +
                "\nNative launcher is current\n",
            NativeLog());
  EXPECT_FALSE(WorkFile("launcher_log.txt").empty());
  EXPECT_EQ("", Alerts());
}

}  // namespace
