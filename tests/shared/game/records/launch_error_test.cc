/*
 * Checks how a LaunchError is filled through its chained With methods and then rendered in two
 * ways: Serialize gives a CEF dictionary and ToString gives labelled lines of text. The tests of
 * the "exists" entry create real files, links, pipes and sockets in a ScopedDirectory, since that
 * entry depends on what is on disk. The permission test means nothing for root, so there it starts
 * this same program again as another user and judges its output. The last test pins the texts of
 * the LaunchErrors constants.
 */
#include "shared/game/LaunchError.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include <boost/filesystem.hpp>
#include <boost/optional/optional_io.hpp>
#include <gtest/gtest.h>

#include "shared/game/LaunchErrors.h"

namespace fs = boost::filesystem;

namespace {

// Expected texts are built from this code's message(), so they hold whatever wording the platform
// has for ENOENT.
const boost::system::error_code kNoSuchFile(ENOENT, boost::system::system_category());

// The keys keep the order in which the dictionary lists them. The tests compare the result with
// alphabetical vectors, so they rely on that listing being sorted.
std::vector<std::string> Keys(CefRefPtr<CefDictionaryValue> dictionary) {
  CefDictionaryValue::KeyList keys;
  dictionary->GetKeys(keys);
  std::vector<std::string> result;
  for (const CefString& key : keys) result.push_back(key.ToString());
  return result;
}

// A fresh directory below the system's temporary one, removed with its contents when the object
// goes out of scope. Each % in the pattern becomes a random hex digit, so runs side by side do not
// share a directory.
class ScopedDirectory {
 public:
  ScopedDirectory() : path_(fs::temp_directory_path() / fs::unique_path("launch-error-%%%%-%%%%")) {
    fs::create_directories(path_);
  }
  ~ScopedDirectory() {
    // The overload with an error code does not throw on a failed removal; an exception leaving a
    // destructor would end the program.
    boost::system::error_code ignored;
    fs::remove_all(path_, ignored);
  }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

// Fields that were never set leave no key and no line behind, not even an empty one.
TEST(LaunchErrorTest, CodeAloneRendersOnlyTheCode) {
  const LaunchError error(LaunchErrors::GAME_MISSING);
  EXPECT_EQ(Keys(error.Serialize()), std::vector<std::string>{"error"});
  EXPECT_EQ(error.Serialize()->GetString("error"), "game_missing");
  EXPECT_EQ(error.ToString(), "game_missing");
}

// The dictionary joins the details and the system message into one "details" entry with a newline
// between them, while the text gives each its own label, the system error first. Details that are
// set but empty still take part: "" with ENOENT serializes as a newline plus the message, unset
// details as the message alone.
TEST(LaunchErrorTest, DetailsCombineWithTheSystemErrorMessage) {
  const std::string message = kNoSuchFile.message();
  struct Case {
    // None means that WithDetails is not called, which differs from calling it with an empty
    // string.
    boost::optional<std::string> details;
    boost::system::error_code systemError;
    // None means that the "details" key must be absent altogether.
    boost::optional<std::string> serialized;
    std::string text;
  };
  const std::vector<Case> cases = {
      {std::string("disk gone"), kNoSuchFile, "disk gone\n" + message,
       "internal_error\nError code: " + message + "\nDetails: disk gone"},
      {std::string(""), kNoSuchFile, "\n" + message,
       "internal_error\nError code: " + message + "\nDetails: "},
      {std::string("disk gone"), {}, std::string("disk gone"), "internal_error\nDetails: disk gone"},
      {boost::none, kNoSuchFile, message, "internal_error\nError code: " + message},
      // A value of 0 is no system error, whatever its category.
      {boost::none, boost::system::error_code(0, boost::system::generic_category()), boost::none,
       "internal_error"},
      {boost::none, {}, boost::none, "internal_error"},
  };
  for (const Case& c : cases) {
    LaunchError error(LaunchErrors::INTERNAL_ERROR);
    // Called in each case, even with a default code, so a code of value 0 must behave as if no
    // system error had been given.
    error.WithError(c.systemError);
    if (c.details) error.WithDetails(*c.details);
    CefRefPtr<CefDictionaryValue> dictionary = error.Serialize();
    if (c.serialized) {
      EXPECT_EQ(dictionary->GetString("details").ToString(), *c.serialized);
    } else {
      EXPECT_FALSE(dictionary->HasKey("details"));
    }
    EXPECT_EQ(error.ToString(), c.text);
  }
}

TEST(LaunchErrorTest, EveryFieldInBothRenderings) {
  // The second WithDetails replaces the first, so "first" appears nowhere in the text. The lines
  // of the text have a fixed order that does not follow the order of these calls.
  const LaunchError error = LaunchError(LaunchErrors::FAILED_TO_DOWNLOAD)
                                .WithFile("/nowhere/lib.jar")
                                .WithDisplayName("lib.jar")
                                .WithURL("http://127.0.0.1/lib.jar")
                                .WithDetails("first")
                                .WithDetails("HTTP 404: Not Found")
                                .WithError(kNoSuchFile);
  EXPECT_EQ(error.ToString(),
            "failed_to_download\nError code: " + kNoSuchFile.message() +
                "\nDetails: HTTP 404: Not Found\nURL: http://127.0.0.1/lib.jar\nName: lib.jar"
                "\nFile: /nowhere/lib.jar");

  CefRefPtr<CefDictionaryValue> dictionary = error.Serialize();
  // The file is a dictionary of its own under "file", so its path and name do not show up among
  // the top-level keys.
  EXPECT_EQ(Keys(dictionary),
            (std::vector<std::string>{"details", "displayName", "error", "file", "url"}));
  EXPECT_EQ(dictionary->GetString("url"), "http://127.0.0.1/lib.jar");
  EXPECT_EQ(dictionary->GetString("displayName"), "lib.jar");
  CefRefPtr<CefDictionaryValue> file = dictionary->GetDictionary("file");
  EXPECT_EQ(file->GetString("path"), "/nowhere/lib.jar");
  EXPECT_EQ(file->GetString("filename"), "lib.jar");
}

// Whether a field was set decides if it is rendered, not whether it has content: an empty URL
// still gives the line "URL: " and the key "url".
TEST(LaunchErrorTest, SetButEmptyFieldsAreRendered) {
  const LaunchError error = LaunchError(LaunchErrors::CANT_ACCESS_FILE).WithURL("").WithDisplayName("");
  EXPECT_EQ(error.ToString(), "cant_access_file\nURL: \nName: ");
  EXPECT_EQ(Keys(error.Serialize()), (std::vector<std::string>{"displayName", "error", "url"}));
}

TEST(LaunchErrorTest, CopiesKeepEveryField) {
  LaunchError original = LaunchError(LaunchErrors::CANT_COPY_FILE).WithFile("a/b").WithError(kNoSuchFile);
  // Copied before the original is moved from below, so the copy must own its fields. The original
  // is not read again after the move.
  LaunchError copy = original;
  LaunchError assigned(LaunchErrors::GAME_MISSING);
  assigned = std::move(original);
  for (const LaunchError* error : {&copy, &assigned}) {
    EXPECT_EQ(error->code, "cant_copy_file");
    EXPECT_EQ(error->file, fs::path("a/b"));
    // A field that was never set must stay unset in the copies, not turn into an empty string,
    // which would be rendered.
    EXPECT_FALSE(error->url);
    EXPECT_EQ(error->systemError, kNoSuchFile);
  }
}

// "exists" tells what is at the path when the error is serialised, links followed.
TEST(LaunchErrorTest, ExistsReportsTheKindOfEntryAtSerialization) {
  ScopedDirectory dir;
  const fs::path file = dir.path() / "file.txt";
  // The unnamed stream is destroyed at the end of this statement, so the file is written and
  // closed before it is looked at.
  std::ofstream(file.c_str()) << "x";
  const fs::path folder = dir.path() / "folder";
  fs::create_directory(folder);
  const fs::path linkToFolder = dir.path() / "link-to-folder";
  fs::create_directory_symlink(folder, linkToFolder);
  const fs::path dangling = dir.path() / "dangling";
  fs::create_symlink(dir.path() / "missing", dangling);
  const fs::path pipe = dir.path() / "pipe";
  ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
  const fs::path socketPath = dir.path() / "socket";
  const int socketFd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address = {};
  address.sun_family = AF_UNIX;
  std::snprintf(address.sun_path, sizeof(address.sun_path), "%s", socketPath.c_str());
  // bind creates the socket's entry in the file system. Closing the descriptor does not remove
  // that entry; the cleanup of the directory does.
  ASSERT_EQ(::bind(socketFd, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
  const fs::path deleted = dir.path() / "deleted";
  const LaunchError deletedError = LaunchError(LaunchErrors::CANT_ACCESS_FILE).WithFile(deleted);
  std::ofstream(deleted.c_str()) << "soon gone";
  fs::remove(deleted);

  // Returns the raw value because its type varies: a string for a regular file or a directory, a
  // boolean for anything else.
  auto exists = [](const fs::path& path) {
    return LaunchError(LaunchErrors::CANT_ACCESS_FILE).WithFile(path).Serialize()->GetDictionary("file")->GetValue(
        "exists");
  };
  EXPECT_EQ(exists(file)->GetString(), "file");
  EXPECT_EQ(exists(folder)->GetString(), "directory");
  EXPECT_EQ(exists(linkToFolder)->GetString(), "directory");
  EXPECT_EQ(exists(linkToFolder)->GetType(), VTYPE_STRING);
  // The last one cannot even be queried: its name is longer than the system allows.
  const fs::path unqueryable[] = {dangling, deleted, dir.path() / "missing" / "child", file / "child",
                                  dir.path() / std::string(300, 'n')};
  // A dangling link counts as nothing there because links are followed, and file / "child" fails
  // because its parent is not a directory. Each of these must give a plain false.
  for (const fs::path& path : unqueryable) {
    EXPECT_EQ(exists(path)->GetType(), VTYPE_BOOL) << path;
    EXPECT_FALSE(exists(path)->GetBool()) << path;
  }
  // Entries that exist but are neither regular file nor directory give the boolean true instead of
  // a name for their kind.
  for (const fs::path& path : {pipe, socketPath, fs::path("/dev/null")}) {
    EXPECT_EQ(exists(path)->GetType(), VTYPE_BOOL) << path;
    EXPECT_TRUE(exists(path)->GetBool()) << path;
  }
  EXPECT_FALSE(deletedError.Serialize()->GetDictionary("file")->GetBool("exists"));
  ::close(socketFd);
}

// Runs one test of this program again as the unprivileged user "nobody" (through setpriv), with
// a temporary folder of its own; true when it ran there and passed.
::testing::AssertionResult PassesAsNobody(const std::string& test) {
  // The same number is written out in the setpriv command below; the two must change together, or
  // the folder belongs to a user other than the one running the test.
  constexpr uid_t kNobody = 65534;
  char self[4096];
  // readlink does not terminate what it writes, so one byte is kept free for the terminator set
  // below.
  const ssize_t length = readlink("/proc/self/exe", self, sizeof(self) - 1);
  if (length <= 0) return ::testing::AssertionFailure() << "no path of this program";
  self[length] = '\0';
  char folder[] = "/tmp/launch-error-nobody-XXXXXX";
  // mkdtemp makes the folder accessible to its owner alone, so it has to be handed to the user who
  // will create files in it.
  if (!mkdtemp(folder) || chown(folder, kNobody, kNobody) != 0)
    return ::testing::AssertionFailure() << "no folder for nobody";
  // TMPDIR leads the child's ScopedDirectory into the prepared folder. Standard error is merged
  // into the pipe, so a failure message carries the child's whole output.
  const std::string command = "TMPDIR=" + std::string(folder) +
                              " setpriv --reuid=65534 --regid=65534 --clear-groups -- '" + self +
                              "' --gtest_filter=" + test + " 2>&1";
  std::string output;
  // Stays -1 when popen fails, so a child that never started cannot count as a pass.
  int status = -1;
  if (FILE* child = popen(command.c_str(), "r")) {
    char buffer[4096];
    // Reads to the end before pclose, so the child is neither blocked on a full pipe nor cut off
    // while writing.
    for (size_t got; (got = fread(buffer, 1, sizeof(buffer), child)) > 0;) output.append(buffer, got);
    status = pclose(child);
  }
  boost::system::error_code ignored;
  fs::remove_all(folder, ignored);
  // A skip or an empty run must not count as a pass.
  if (status == 0 && output.find("[  PASSED  ] 1 test.") != std::string::npos &&
      output.find("SKIPPED") == std::string::npos) {
    return ::testing::AssertionSuccess();
  }
  return ::testing::AssertionFailure() << "as nobody: " << output;
}

TEST(LaunchErrorTest, UnreadableParentReadsAsMissing) {
  // Permissions do not bind root, and CI runs as root.
  if (::geteuid() == 0) {
    // The child runs with a nonzero user id, so it skips this branch and carries out the real
    // check instead of starting yet another process.
    EXPECT_TRUE(PassesAsNobody("LaunchErrorTest.UnreadableParentReadsAsMissing"));
    return;
  }
  ScopedDirectory dir;
  const fs::path locked = dir.path() / "locked";
  fs::create_directory(locked);
  std::ofstream((locked / "inside").c_str()) << "x";
  // Without search permission on the folder, looking up the file inside it fails although the file
  // exists; that must read as false.
  fs::permissions(locked, fs::no_perms);
  const LaunchError error = LaunchError(LaunchErrors::CANT_ACCESS_FILE).WithFile(locked / "inside");
  EXPECT_FALSE(error.Serialize()->GetDictionary("file")->GetBool("exists"));
  // Restored before the ScopedDirectory goes, since its cleanup has to list and empty this folder.
  fs::permissions(locked, fs::owner_all);
}

TEST(LaunchErrorsTest, TableTextsAreTheLowerCaseNames) {
  const std::vector<std::pair<std::string, std::string>> table = {
      {LaunchErrors::CANT_READ_ASSET_INDEX, "cant_read_asset_index"},
      {LaunchErrors::CORRUPT_ASSET_INDEX, "corrupt_asset_index"},
      {LaunchErrors::CANT_CREATE_DIRECTORY, "cant_create_directory"},
      {LaunchErrors::FAILED_TO_INSTALL_VERSION, "failed_to_install_version"},
      {LaunchErrors::FAILED_TO_MOVE_DOWNLOAD, "failed_to_move_download"},
      {LaunchErrors::CANT_EXTRACT_NATIVES, "cant_extract_natives"},
      {LaunchErrors::INVALID_LIBRARY_ZIP, "invalid_library_zip"},
      {LaunchErrors::CANT_COPY_FILE, "cant_copy_file"},
      {LaunchErrors::GAME_MISSING, "game_missing"},
      {LaunchErrors::JAVA_MISSING, "java_missing"},
      {LaunchErrors::CANT_MONITOR_GAME_OUTPUT, "cant_monitor_game_output"},
      {LaunchErrors::CANT_RUN_JAVA, "cant_run_java"},
      {LaunchErrors::CANT_MONITOR_GAME, "cant_monitor_game"},
      {LaunchErrors::FAILED_TO_DOWNLOAD, "failed_to_download"},
      {LaunchErrors::FAILED_TO_START_DOWNLOAD, "failed_to_start_download"},
      {LaunchErrors::CANT_DELETE_CORRUPT_FILE, "cant_delete_corrupt_file"},
      {LaunchErrors::CANT_ACCESS_FILE, "cant_access_file"},
      {LaunchErrors::INTERNAL_ERROR, "internal_error"},
      {LaunchErrors::CANT_CREATE_TEMP_DIR, "cant_create_temp_dir"},
      {LaunchErrors::CORRUPT_VERSION, "corrupt_version"},
      {LaunchErrors::LOG_CONFIG_NOT_A_FILE, "log_config_not_a_file"},
      {LaunchErrors::LOG_CONFIG_NOT_SUPPORTED, "log_config_not_supported"},
      {LaunchErrors::INVALID_GAME_DIR, "invalid_game_dir"},
      {LaunchErrors::DOWNLOAD_HASH_MISMATCH, "download_hash_mismatch"},
  };
  // The expected texts are written out by hand, so a changed constant fails here even where other
  // tests compare with the constant itself.
  for (const auto& [constant, text] : table) EXPECT_EQ(constant, text);
}

}  // namespace
