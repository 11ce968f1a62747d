/*
 * Runs the steps of ClientStarter that unpack native libraries against real jars on disk. Native
 * writes a jar to the path its library entry names, and StarterWith builds a starter on the same
 * workDir_, so the starter finds that jar without downloading it. The tests then call one step
 * directly: ExtractLibrary for a single jar, CreateTempDir for the target folder, or
 * ExtractLibraries for the whole stage. The first two return an optional LaunchError, where an
 * empty one means success, while ExtractLibraries returns true on success.
 */
#include <sys/stat.h>

#include <string>
#include <vector>

#include <boost/filesystem.hpp>
#include <gtest/gtest.h>

#include "../fixtures/InstanceFixture.h"
#include "../fixtures/ZipWriter.h"
#include "shared/game/Downloadable.h"

namespace instances_test {
namespace {

class ExtractionTest : public InstanceTest {
 protected:
  // A native library "n:<artifact>:1" whose jar holds |entries|; "META-INF/" is excluded.
  GameLibrary Native(const std::string& artifact, const std::string& jarBytes) {
    // Create has to accept this description, because its result is dereferenced at once. The size
    // is taken from the bytes themselves, so it matches the jar written below.
    boost::optional<LaunchError> error;
    GameLibrary library = *GameLibrary::Create(
        Dict(R"({"name": "n:)" + artifact + R"(:1", "classifier": "natives",
            "extract": {"exclude": ["META-INF/"]}, "downloads": {"classifiers": {"natives":
            {"size": )" + std::to_string(jarBytes.size()) + R"(, "sha1": "0000000000000000000000000000000000000000", "url": "u"}}}})"),
        error);
    // Tests find the jar again by this same path, to delete it, to measure it or to compare it
    // with the file in an error.
    WriteFile(workDir_ / "libraries" / library.relativePath, jarBytes);
    return library;
  }

  // The client jar's URL is only a filler here, since the tests call the extraction steps directly
  // and do not launch.
  std::shared_ptr<ClientStarter> StarterWith(std::vector<GameLibrary> libraries) {
    CefRefPtr<GameFile> jar = GameFile::Create(
        "1.0", Dict(R"({"size": 1, "sha1": "0000000000000000000000000000000000000000", "url": "http://127.0.0.1:1/j.jar"})"));
    return std::make_shared<ClientStarter>(
        0, callbacks_, "1.0", jar, nullptr, std::move(libraries), AssetIndex::Create("i", nullptr),
        ClientStarter::Installs(), fs::path("/usr/bin/java"), std::vector<std::string>(),
        std::vector<std::string>(), ClientStarter::Substitutions(), "Main", workDir_,
        workDir_ / "game");
  }

  // The name is fixed, so a second call in one test returns the same folder with whatever it
  // already holds.
  fs::path Folder() {
    fs::path folder = root_ / "natives";
    fs::create_directories(folder);
    return folder;
  }

  // Directories get a trailing slash to tell them from files. Sorting is needed because directory
  // iteration has no defined order.
  std::vector<std::string> FilesBelow(const fs::path& folder) {
    std::vector<std::string> files;
    for (fs::recursive_directory_iterator it(folder), end; it != end; ++it) {
      files.push_back(fs::relative(it->path(), folder).generic_string() +
                      (fs::is_directory(it->status()) ? "/" : ""));
    }
    std::sort(files.begin(), files.end());
    return files;
  }
};

TEST_F(ExtractionTest, UnpacksWantedEntriesOnlyAndStaysInsideTheFolder) {
  // The random name keeps a file left in the root directory by something else from being taken for
  // an escaped entry.
  std::string escape = "escape-" + fs::unique_path("%%%%%%%%").string();
  // With the target at root_/natives, "../x" and "sub/../../x" both resolve to root_/x, and the
  // second hides it behind a first step that stays inside. "/x" aims at the file system root.
  GameLibrary library = Native("a", ZipWriter::Archive({
                                        {"lib.so", "native code"},
                                        {"META-INF/MANIFEST.MF", "manifest"},
                                        {"empty.txt", ""},
                                        {"folder/", ""},
                                        {"only-excluded/", ""},
                                        {"sub/lib.dylib", "more code"},
                                        {"../" + escape, "outside"},
                                        {"/" + escape, "absolute"},
                                        {"sub/../../" + escape, "sneaky"},
                                    }));
  auto starter = StarterWith({library});
  fs::path folder = Folder();
  // Skipped entries, even those pointing outside, do not make the extraction fail.
  EXPECT_FALSE(starter->ExtractLibrary(library, folder));
  // An exact list also proves that the empty file and the bare directory entries create nothing.
  // "sub/" exists because lib.dylib needs it.
  EXPECT_EQ(FilesBelow(folder), (std::vector<std::string>{"lib.so", "sub/", "sub/lib.dylib"}));
  EXPECT_EQ(ReadFile(folder / "sub/lib.dylib"), "more code");
  EXPECT_FALSE(fs::exists(root_ / escape));
  EXPECT_FALSE(fs::exists(fs::path("/") / escape));
}

TEST_F(ExtractionTest, BrokenJarsGiveTheirErrors) {
  struct Case {
    const char* name;
    std::string jar;
    const char* code;
    const char* details;  // empty: no details
  };
  std::string big(200000, 'z');
  // The two trailing flags of an entry are left out for intact ones; the third value damages the
  // checksum and the fourth marks the entry as encrypted. In the damaged jar an intact entry comes
  // first, so the error arises partway through.
  const std::vector<Case> cases = {
      {"not a zip", "this is not an archive", "invalid_library_zip", ""},
      {"encrypted entry", ZipWriter::Archive({{"secret.so", "xxxxxxxxxxxxyyyy", false, true}}),
       "invalid_library_zip", "Files are password protected"},
      {"damaged checksum", ZipWriter::Archive({{"ok.so", "fine"}, {"bad.so", big, true}}),
       "invalid_library_zip", "Couldn't close file"},
  };
  for (const Case& broken : cases) {
    SCOPED_TRACE(broken.name);
    CefRefPtr<RecordingBrowser> browser = new RecordingBrowser();
    // Subtracting addresses gives the index, which works because broken is a reference into the
    // vector. The artifacts become b0, b1 and b2, so no case overwrites another's jar.
    GameLibrary library = Native(std::string("b") + std::to_string(&broken - &cases[0]), broken.jar);
    auto starter = StarterWith({library});
    // A new folder for each case, so the check for bad.so can't be influenced by an earlier one.
    fs::path folder = root_ / fs::unique_path("natives-%%%%");
    fs::create_directories(folder);
    boost::optional<LaunchError> error = starter->ExtractLibrary(library, folder);
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code, broken.code);
    EXPECT_EQ(error->file, workDir_ / "libraries" / library.relativePath);
    // Tests the first character: an empty string stands for an error without details.
    if (*broken.details) {
      EXPECT_EQ(error->details, boost::optional<std::string>(broken.details));
    } else {
      EXPECT_FALSE(error->details);
    }
    // A damaged entry is not left behind with bad content.
    EXPECT_FALSE(fs::exists(folder / "bad.so"));
  }
}

TEST_F(ExtractionTest, MissingJarCannotBeExtracted) {
  GameLibrary library = Native("c", "x");
  // The library entry stays valid and just its jar is gone, so the failure comes from opening the
  // file and not from its content.
  fs::remove(workDir_ / "libraries" / library.relativePath);
  auto starter = StarterWith({library});
  boost::optional<LaunchError> error = starter->ExtractLibrary(library, Folder());
  ASSERT_TRUE(error);
  EXPECT_EQ(error->code, "cant_extract_natives");
  // Unlike a broken archive, this failure carries the operating system's error.
  EXPECT_NE(error->systemError.value(), 0);
}

TEST_F(ExtractionTest, TempDirIsFreshAndPrivate) {
  auto starter = StarterWith({});
  // CreateTempDir hands back the path through this shared pointer.
  auto first = std::make_shared<fs::path>();
  auto second = std::make_shared<fs::path>();
  ASSERT_FALSE(starter->CreateTempDir(first));
  ASSERT_FALSE(starter->CreateTempDir(second));
  EXPECT_NE(*first, *second);
  EXPECT_EQ(first->parent_path(), fs::path(getenv("TMPDIR") ? getenv("TMPDIR") : "/tmp"));
  EXPECT_EQ(first->filename().string().size(), 19u);
  struct stat info;
  ASSERT_EQ(stat(first->c_str(), &info), 0);
  // The mask drops the file type bits; 0700 leaves read, write and enter to the owner alone.
  EXPECT_EQ(info.st_mode & 0777, 0700u);
  // Both folders lie directly in the system's temporary directory, so the test deletes them
  // itself.
  fs::remove_all(*first);
  fs::remove_all(*second);
}

TEST_F(ExtractionTest, TempDirWithoutATemporaryFolderFails) {
  auto starter = StarterWith({});
  const char* saved = getenv("TMPDIR");
  // Copied because setenv may invalidate the pointer from getenv. After that, saved only tells
  // whether the variable was set at all.
  std::string keep = saved ? saved : "";
  setenv("TMPDIR", (root_ / "no-such-dir").c_str(), 1);
  auto folder = std::make_shared<fs::path>();
  boost::optional<LaunchError> error = starter->CreateTempDir(folder);
  // Restored before the assertions, since a failing ASSERT returns early and would leave later
  // tests with a broken TMPDIR.
  if (saved) setenv("TMPDIR", keep.c_str(), 1); else unsetenv("TMPDIR");
  ASSERT_TRUE(error);
  EXPECT_EQ(error->code, "cant_create_temp_dir");
  EXPECT_EQ(error->file, root_ / "no-such-dir");
  // On failure the caller's path is left empty.
  EXPECT_TRUE(folder->empty());
}

TEST_F(ExtractionTest, StageReportsExtractingAndCountsTheJars) {
  GameLibrary first = Native("first", ZipWriter::Archive({{"one.so", "1"}}));
  GameLibrary second = Native("second", ZipWriter::Archive({{"two.so", "22"}}));
  auto starter = StarterWith({first, second});

  ASSERT_TRUE(starter->ExtractLibraries());
  fs::path natives = starter->GetNativesDir();
  ASSERT_FALSE(natives.empty());
  EXPECT_TRUE(fs::exists(natives / "one.so"));
  EXPECT_TRUE(fs::exists(natives / "two.so"));
  // Progress counts the size of the jars on disk, not the unpacked content, which is just 1 + 2
  // bytes here.
  uint64_t jars = fs::file_size(workDir_ / "libraries" / first.relativePath) +
                  fs::file_size(workDir_ / "libraries" / second.relativePath);
  EXPECT_EQ(starter->GetDoneBytes(), jars);

  std::vector<CefRefPtr<CefListValue>> progress = Callbacks(*browser_, "progress");
  ASSERT_GE(progress.size(), 1u);
  CefRefPtr<CefDictionaryValue> report = progress[0]->GetDictionary(1);
  EXPECT_EQ(report->GetString("status").ToString(), "extracting");
  // Built from the library "n:first:1" and its classifier "natives".
  EXPECT_EQ(report->GetString("currentFilename").ToString(), "first-1-natives.jar");
  EXPECT_EQ(report->GetString("javaVersion").ToString(), "1.8.0_25");
  // Nothing counted yet against nothing to count: still a number the page can show.
  EXPECT_EQ(report->GetDouble("percent"), 0.0);
  // The folder outlasts the stage, so the test has to remove it.
  fs::remove_all(natives);
}

// An empty library list is a success that creates no folder and sends no progress.
TEST_F(ExtractionTest, NoNativesMeansNoFolder) {
  auto starter = StarterWith({});
  EXPECT_TRUE(starter->ExtractLibraries());
  EXPECT_TRUE(starter->GetNativesDir().empty());
  EXPECT_EQ(CountCallbacks(*browser_, "progress"), 0u);
}

}  // namespace
}  // namespace instances_test
