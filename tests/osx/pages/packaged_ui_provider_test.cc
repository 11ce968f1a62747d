// The packaged pages: which URL gets which entry and type, the one load of the archive with
// the requests that wait for it, a missing or broken archive, and copying entries to files.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <condition_variable>
#include <fstream>
#include <mutex>

#include <boost/filesystem.hpp>

#include "include/cef_parser.h"
#include "include/wrapper/cef_closure_task.h"
#include "osx/io/PackagedUiProvider.h"
#include "shared/game/LaunchErrors.h"
#include "shared/game/fixtures/ZipWriter.h"
#include "shared/ui/LocalVersionProvider.h"
#include "include/test/cef_test_support.h"
#include "support/ui/FileText.h"
#include "support/ui/LogCapture.h"
#include "support/ui/ResourceFetcher.h"

namespace fs = boost::filesystem;
using instances_test::ZipEntry;
using instances_test::ZipWriter;

namespace {

// Picks this provider's own lines out of the captured log.
constexpr char kSource[] = "osx/io/PackagedUiProvider";
constexpr char kLoadFailed[] = "Couldn't load packaged UI! Archive is empty or not an archive.";

// Holds the FILE thread until released, so requests can pile up behind the archive's load.
class FileThreadGate {
 public:
  // Posts a task that blocks the FILE thread, so work posted there afterwards waits behind it. It
  // has to be called before the request that triggers the load.
  void Close() {
    CefPostTask(TID_FILE, [this] {
      std::unique_lock<std::mutex> guard(lock_);
      changed_.wait(guard, [this] { return open_; });
    });
  }
  void Open() {
    // The flag stays set, so it makes no difference whether the blocking task has already begun to
    // wait when this runs.
    std::lock_guard<std::mutex> guard(lock_);
    open_ = true;
    changed_.notify_all();
  }

 private:
  std::mutex lock_;
  std::condition_variable changed_;
  bool open_ = false;
};

class PackagedUiProviderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = fs::temp_directory_path() / fs::unique_path("packaged-ui-%%%%-%%%%");
    fs::create_directories(folder_);
    archive_ = folder_ / "ui.zip";
    // Besides plain pages, the archive has a name in mixed case, a folder entry, a name without an
    // extension, one with a space and an empty file, each used by a case below.
    WriteFile(archive_, ZipWriter::Archive({
                            {"launcher.html", "<html>launcher</html>"},
                            {"log.html", "<html>log</html>"},
                            {"css/Style.CSS", "body {}"},
                            {"img/", ""},
                            {"img/logo.png", "PNG"},
                            {"app.js", "var x;"},
                            {"LICENSE", "licence text"},
                            {"with space.txt", "spaced"},
                            {"empty.txt", ""},
                        }));
  }

  void TearDown() override {
    DropManager();
    boost::system::error_code ignored;
    // The error_code form does not throw, so a failed cleanup cannot end the test with an
    // exception.
    fs::remove_all(folder_, ignored);
  }

  // The manager dies on the IO thread, with the last reference given up there.
  void DropManager() {
    // The fetcher was built on the manager and goes first, so that no reference of its own
    // outlasts the one released on the IO thread. The null check lets TearDown call this again
    // after a test has already done so.
    fetcher_.reset();
    if (manager_) threads_.RunAndWait(TID_IO, [this] { manager_ = nullptr; });
  }

  // A manager as the client handler builds it: the pages first, then the installed versions.
  PackagedUiProvider* Serve(const fs::path& archive) {
    manager_ = new CefResourceManager();
    // The manager takes ownership of the provider, so the returned pointer is good until
    // DropManager. Both providers have order 50, and CEF asks providers of equal order in the
    // order they were added.
    auto* provider = new PackagedUiProvider("korvan://launcher", archive);
    manager_->AddProvider(provider, 50, "local_launcher_ui");
    manager_->AddProvider(new LocalVersionProvider("korvan://versions", folder_ / "versions"), 50,
                          "installed_versions");
    fetcher_ = std::make_unique<ResourceFetcher>(manager_);
    return provider;
  }

  // Declared first and so destroyed last: the engine threads outlive the members that depend on
  // them.
  cefengine::ScopedTestEngineThreads threads_;
  fs::path folder_;
  fs::path archive_;
  CefRefPtr<CefResourceManager> manager_;
  std::unique_ptr<ResourceFetcher> fetcher_;
};

}  // namespace

TEST_F(PackagedUiProviderTest, UrlsAreAnsweredWithTheEntryOfTheSameName) {
  Serve(archive_);
  // Expected types come from CEF's own table, so the test follows the engine's choice; the entry
  // without an extension is expected as text/html.
  const std::string html = CefGetMimeType("html").ToString();
  // The query and fragment are cut off and case is ignored, so "css/style.css?v=2" finds the entry
  // "css/Style.CSS". The host must match whole: "launcherx" begins with the same letters but gets
  // nothing.
  struct Case {
    const char* url;
    const char* body;  // null: unanswered
    std::string mimeType;
  } cases[] = {
      {"korvan://launcher/launcher.html", "<html>launcher</html>", html},
      {"korvan://launcher/log.html#!/log?token=3", "<html>log</html>", html},
      {"korvan://launcher/Launcher.HTML", "<html>launcher</html>", html},
      {"korvan://launcher/css/style.css?v=2", "body {}", CefGetMimeType("css").ToString()},
      {"korvan://launcher/img/logo.png", "PNG", CefGetMimeType("png").ToString()},
      {"korvan://launcher/app.js", "var x;", CefGetMimeType("js").ToString()},
      {"korvan://launcher/LICENSE", "licence text", "text/html"},
      // No default document, no decoding, nothing for folders or empty entries.
      {"korvan://launcher/", nullptr, ""},
      {"korvan://launcher", nullptr, ""},
      {"korvan://launcher/with%20space.txt", nullptr, ""},
      {"korvan://launcher/img/", nullptr, ""},
      {"korvan://launcher/empty.txt", nullptr, ""},
      {"korvan://launcher/missing.html", nullptr, ""},
      {"korvan://launcherx/launcher.html", nullptr, ""},
      {"korvan://other/launcher.html", nullptr, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    FetchedResource fetched = fetcher_->Fetch(c.url);
    ASSERT_GE(fetched.order, 0) << "the request never ended";
    EXPECT_EQ(c.body != nullptr, fetched.answered);
    // Leaves before the body comparison, since a null pointer must not be compared with a string.
    if (!c.body || !fetched.answered) continue;
    EXPECT_EQ(c.body, fetched.body);
    EXPECT_EQ(c.mimeType, fetched.mimeType);
    EXPECT_EQ(200, fetched.status);
    EXPECT_EQ("OK", fetched.statusText);
  }
}

TEST_F(PackagedUiProviderTest, AnotherHostGoesOnToTheInstalledVersions) {
  Serve(archive_);
  // The pages provider does not claim this host, so the request passes on to the second provider.
  FetchedResource fetched = fetcher_->Fetch("korvan://versions/installed/");
  EXPECT_TRUE(fetched.answered);
  EXPECT_EQ(200, fetched.status);
}

TEST_F(PackagedUiProviderTest, RequestsDuringTheLoadAreAnsweredInOrderByOneLoad) {
  FileThreadGate gate;
  // Closed before the first request, so the load cannot begin until all three are waiting.
  gate.Close();
  Serve(archive_);
  auto first = fetcher_->Start("korvan://launcher/launcher.html");
  auto second = fetcher_->Start("korvan://launcher/missing.html");
  auto third = fetcher_->Start("korvan://launcher/log.html");
  // Makes sure the three requests have been handled on the IO thread before the archive is
  // rewritten.
  ASSERT_TRUE(threads_.Flush(TID_IO));
  // The archive changes on disk while the first load waits: the answers come from one load.
  WriteFile(archive_, ZipWriter::Archive({{"launcher.html", "first"}, {"log.html", "first"}}));
  gate.Open();

  FetchedResource one = fetcher_->Wait(first);
  FetchedResource two = fetcher_->Wait(second);
  FetchedResource three = fetcher_->Wait(third);
  // The missing page keeps its place in the queue: it ends second, unanswered, and does not hold
  // up the third.
  EXPECT_EQ(0, one.order);
  EXPECT_EQ(1, two.order);
  EXPECT_EQ(2, three.order);
  // "first" instead of the original page text shows that the file was read after the gate opened,
  // not when the provider was built.
  EXPECT_EQ("first", one.body);
  EXPECT_FALSE(two.answered);
  EXPECT_EQ("first", three.body);

  // The new archive has no log.html at all, yet both pages still come back with the earlier text,
  // so they are served from the one load.
  WriteFile(archive_, ZipWriter::Archive({{"launcher.html", "second"}}));
  EXPECT_EQ("first", fetcher_->Fetch("korvan://launcher/launcher.html").body);
  EXPECT_EQ("first", fetcher_->Fetch("korvan://launcher/log.html").body);
}

TEST_F(PackagedUiProviderTest, MissingArchiveLeavesEveryPageUnansweredForGood) {
  LogCapture log;
  PackagedUiProvider* provider = Serve(folder_ / "absent.zip");
  // The first round meets the load itself, the second the state it left behind.
  for (int i = 0; i < 2; ++i) {
    FetchedResource fetched = fetcher_->Fetch("korvan://launcher/launcher.html");
    ASSERT_GE(fetched.order, 0);
    EXPECT_FALSE(fetched.answered);
  }
  // Once failed, never retried: an archive that appears later is not noticed.
  fs::copy_file(archive_, folder_ / "absent.zip");
  EXPECT_FALSE(fetcher_->Fetch("korvan://launcher/launcher.html").answered);
  // An absent archive is not logged by the provider, unlike a broken one.
  EXPECT_TRUE(log.From(kSource).empty());
  boost::optional<LaunchError> error = provider->DownloadFile("launcher.html", folder_ / "out");
  ASSERT_TRUE(error);
  EXPECT_EQ(LaunchErrors::CANT_COPY_FILE, error->code);
}

TEST_F(PackagedUiProviderTest, BrokenArchivesAreLoggedOnceAndServeNothing) {
  // Three ways to end up with nothing to serve: bytes that are no archive, a valid archive holding
  // just a folder and an empty file, and a file of zero length.
  const std::string cases[] = {
      "this is not a zip archive",
      ZipWriter::Archive({{"folder/", ""}, {"empty.html", ""}}),
      "",
  };
  for (const std::string& contents : cases) {
    SCOPED_TRACE(contents.substr(0, 20));
    LogCapture log;
    WriteFile(archive_, contents);
    FileThreadGate gate;
    gate.Close();
    Serve(archive_);
    auto queued = fetcher_->Start("korvan://launcher/launcher.html");
    auto queuedToo = fetcher_->Start("korvan://launcher/empty.html");
    // Two queued requests and a later one all meet the same failed load, and together they may
    // produce a single log line.
    gate.Open();
    EXPECT_FALSE(fetcher_->Wait(queued).answered);
    EXPECT_FALSE(fetcher_->Wait(queuedToo).answered);
    EXPECT_FALSE(fetcher_->Fetch("korvan://launcher/launcher.html").answered);
    auto lines = log.From(kSource);
    ASSERT_EQ(1u, lines.size());
    EXPECT_EQ(LOGSEVERITY_ERROR, lines[0].first);
    EXPECT_EQ(kLoadFailed, lines[0].second);
    // Without this, the next Serve would replace the old manager and fetcher on the test thread
    // instead of giving up the manager on the IO thread.
    DropManager();
  }
}

TEST_F(PackagedUiProviderTest, DownloadFileBeforeTheLoadSaysTheUiIsNotThereYet) {
  PackagedUiProvider* provider = Serve(archive_);
  const fs::path destination = folder_ / "copy.html";
  // Nothing has been fetched, so the archive is not loaded yet. DownloadFile does not wait for a
  // load; it reports the state at once and leaves the destination uncreated.
  boost::optional<LaunchError> error = provider->DownloadFile("launcher.html", destination);
  ASSERT_TRUE(error);
  EXPECT_EQ(LaunchErrors::CANT_COPY_FILE, error->code);
  EXPECT_EQ(destination, *error->file);
  EXPECT_EQ("launcher.html", *error->displayName);
  EXPECT_EQ("UI isn't available yet.", *error->details);
  EXPECT_FALSE(fs::exists(destination));
}

TEST_F(PackagedUiProviderTest, DownloadFileCopiesEntriesOrSaysWhyNot) {
  PackagedUiProvider* provider = Serve(archive_);
  // A completed fetch guarantees that the load is over before entries are copied.
  ASSERT_TRUE(fetcher_->Fetch("korvan://launcher/launcher.html").answered);

  // A new file, and an existing one replaced whole; names match without regard to case.
  const fs::path copy = folder_ / "copy.html";
  // No error means success, hence EXPECT_FALSE.
  EXPECT_FALSE(provider->DownloadFile("launcher.html", copy));
  EXPECT_EQ("<html>launcher</html>", ReadFile(copy));
  // Much longer than the 7 bytes of "body {}", so any remainder of the old contents would show.
  WriteFile(copy, std::string(1000, 'x'));
  EXPECT_FALSE(provider->DownloadFile("CSS/style.css", copy));
  EXPECT_EQ("body {}", ReadFile(copy));

  // Entries that are not there: the name is the detail.
  for (const char* name : {"missing.html", "img/", "empty.txt", "korvan://launcher/log.html"}) {
    SCOPED_TRACE(name);
    boost::optional<LaunchError> error = provider->DownloadFile(name, folder_ / "never");
    ASSERT_TRUE(error);
    EXPECT_EQ(LaunchErrors::CANT_ACCESS_FILE, error->code);
    EXPECT_EQ(name, *error->details);
    // The fault lies with the entry, so no destination is named.
    EXPECT_FALSE(error->file);
  }

  // Destinations that cannot be written: the destination and the system's reason.
  fs::create_directories(folder_ / "a folder");
  // Gives the folder contents, so that the check below can show that the refused copy left them
  // alone.
  WriteFile(folder_ / "a folder" / "inside", "kept");
  struct Case {
    fs::path destination;
    int errorNumber;
  } cases[] = {
      {folder_ / "a folder", EISDIR},
      {folder_ / "no such folder" / "copy.html", ENOENT},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.destination.string());
    boost::optional<LaunchError> error = provider->DownloadFile("log.html", c.destination);
    ASSERT_TRUE(error);
    EXPECT_EQ(LaunchErrors::CANT_ACCESS_FILE, error->code);
    EXPECT_EQ(c.destination, *error->file);
    // The system's error number is passed on unchanged, EISDIR for a folder in the way and ENOENT
    // for a missing parent, which is not created.
    EXPECT_EQ(c.errorNumber, error->systemError.value());
    EXPECT_EQ(boost::system::system_category(), error->systemError.category());
  }
  EXPECT_EQ("kept", ReadFile(folder_ / "a folder" / "inside"));

  // Nothing of the temporary files stays behind.
  std::vector<std::string> left;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder_))
    left.push_back(entry.path().filename().string());
  // Directory iteration has no set order, so the names are sorted before they are compared.
  std::sort(left.begin(), left.end());
  EXPECT_EQ((std::vector<std::string>{"a folder", "copy.html", "ui.zip"}), left);
}
