// The installed-versions answer: which URL is answered, the document for a versions folder,
// and every folder that is left out, with its log line.
#include <gtest/gtest.h>

#include <unistd.h>

#include <fstream>

#include <boost/filesystem.hpp>

#include "include/cef_parser.h"
#include "shared/ui/LocalVersionProvider.h"
#include "include/test/cef_test_support.h"
#include "support/ui/FileText.h"
#include "support/ui/LogCapture.h"
#include "support/ui/ResourceFetcher.h"

namespace fs = boost::filesystem;

namespace {

// Captured log lines are picked by this source path, so messages from other code don't disturb the
// counts.
constexpr char kSource[] = "shared/ui/LocalVersionProvider";

// Runs the provider inside a real resource manager and asks it through a fetcher, so URL matching,
// status and MIME type are tested together with the document.
class LocalVersionProviderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A random name keeps runs at the same time apart. Nothing is created on disk here, because
    // one test needs the versions folder to be missing.
    root_ = fs::temp_directory_path() / fs::unique_path("installed-versions-%%%%-%%%%");
    versions_ = root_ / "versions";
    manager_ = new CefResourceManager();
    manager_->AddProvider(new LocalVersionProvider("korvan://versions", versions_), 50,
                          "installed_versions");
    fetcher_ = std::make_unique<ResourceFetcher>(manager_);
  }

  void TearDown() override {
    // The manager dies on the IO thread, with the last reference given up there.
    fetcher_.reset();
    threads_.RunAndWait(TID_IO, [this] { manager_ = nullptr; });
    boost::system::error_code ignored;
    // One test takes away the rights on this file. They are restored before the removal, and the
    // error is ignored because the file doesn't exist in the other tests.
    fs::permissions(versions_ / "locked" / "locked.json", fs::owner_all, ignored);
    fs::remove_all(root_, ignored);
  }

  // The answer's text for "installed/", which must be served as a page.
  std::string Installed() {
    FetchedResource fetched = fetcher_->Fetch("korvan://versions/installed/");
    EXPECT_TRUE(fetched.answered);
    EXPECT_EQ(200, fetched.status);
    EXPECT_EQ("OK", fetched.statusText);
    EXPECT_EQ("text/html", fetched.mimeType);
    return fetched.body;
  }

  // Declared first and therefore destroyed last: the threads must still run while the fetcher and
  // the manager are released.
  cefengine::ScopedTestEngineThreads threads_;
  fs::path root_;
  fs::path versions_;
  CefRefPtr<CefResourceManager> manager_;
  std::unique_ptr<ResourceFetcher> fetcher_;
};

}  // namespace

// A query or fragment is ignored, but the rest must match exactly, including case and the final
// slash. "versionsinstalled/" guards against joining the root and the path without a separator.
TEST_F(LocalVersionProviderTest, OnlyTheExactPathIsAnswered) {
  fs::create_directories(versions_);
  struct Case {
    const char* url;
    bool answered;
  } cases[] = {
      {"korvan://versions/installed/", true},
      {"korvan://versions/installed/?refresh=1", true},
      {"korvan://versions/installed/#top", true},
      {"korvan://versions/installed", false},
      {"korvan://versions/Installed/", false},
      {"korvan://versions/installed/x", false},
      {"korvan://versions/", false},
      {"korvan://versionsinstalled/", false},
      {"korvan://launcher/installed/", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    FetchedResource fetched = fetcher_->Fetch(c.url);
    // A negative order marks a request that never completed. Even a URL the provider declines has
    // to come to an end.
    ASSERT_GE(fetched.order, 0) << "the request never ended";
    EXPECT_EQ(c.answered, fetched.answered);
  }
}

TEST_F(LocalVersionProviderTest, NoVersionsFolderGivesAnEmptyObject) {
  LogCapture log;
  // Built with the same writer and options as the answer is expected to use, so the test doesn't
  // depend on how an empty object is laid out.
  const std::string expected = CefWriteJSON(
      [] {
        CefRefPtr<CefValue> value = CefValue::Create();
        value->SetDictionary(CefDictionaryValue::Create());
        return value;
      }(),
      JSON_WRITER_PRETTY_PRINT);
  EXPECT_EQ(expected, Installed());
  // A file where the folder should be is no folder either.
  WriteFile(versions_, "not a folder");
  EXPECT_EQ(expected, Installed());
  // Not even the informational line about looking for versions may appear when there is no folder
  // to scan.
  EXPECT_TRUE(log.From(kSource).empty());
}

TEST_F(LocalVersionProviderTest, TheDocumentHoldsEachVersionWithItsText) {
  // The id inside differs from the folder's name on purpose: the entry is filed under "1.0", and
  // the id is passed through untouched.
  const std::string one = "{\"id\": \"other-id\", \"n\": 1}";
  // A "__raw__" key in the file must lose against the one the provider adds, which holds the
  // file's exact text.
  const std::string two = "{\"__raw__\": \"stale\", \"list\": [true, null]}";
  WriteFile(versions_ / "1.0" / "1.0.json", one);
  WriteFile(versions_ / "two words" / "two words.json", two);
  LogCapture log;
  const std::string expected =
      "{\n"
      "   \"1.0\": {\n"
      "      \"__raw__\": \"{\\\"id\\\": \\\"other-id\\\", \\\"n\\\": 1}\",\n"
      "      \"id\": \"other-id\",\n"
      "      \"n\": 1\n"
      "   },\n"
      "   \"two words\": {\n"
      "      \"__raw__\": \"{\\\"__raw__\\\": \\\"stale\\\", \\\"list\\\": [true, null]}\",\n"
      "      \"list\": [ true, null ]\n"
      "   }\n"
      "}\n";
  EXPECT_EQ(expected, Installed());
  auto lines = log.From(kSource);
  ASSERT_EQ(1u, lines.size());
  EXPECT_EQ(LOGSEVERITY_INFO, lines[0].first);
  EXPECT_EQ("Looking for installed versions in " + versions_.string(), lines[0].second);

  // Every request scans afresh.
  WriteFile(versions_ / "new" / "new.json", "{}");
  CefRefPtr<CefDictionaryValue> again =
      CefParseJSON(Installed(), JSON_PARSER_RFC)->GetDictionary();
  // The two versions from before and the new one; a cached answer would still hold two.
  EXPECT_EQ(3u, again->GetSize());
  EXPECT_EQ("{}", again->GetDictionary("new")->GetString("__raw__").ToString());
}

TEST_F(LocalVersionProviderTest, FoldersThatHoldNoReadableVersionAreLeftOutAndLogged) {
  const fs::path outside = root_ / "elsewhere";
  WriteFile(outside / "outside" / "outside.json", "{\"secret\": true}");
  WriteFile(versions_ / "good" / "good.json", "{\"id\": \"good\"}");
  WriteFile(versions_ / "plain.txt", "x");
  WriteFile(versions_ / "nojson" / "other.json", "{}");
  fs::create_directories(versions_ / "folderjson" / "folderjson.json");
  WriteFile(versions_ / "empty" / "empty.json", "");
  WriteFile(versions_ / "array" / "array.json", "[1, 2]");
  WriteFile(versions_ / "broken" / "broken.json", "{\"a\": ");
  WriteFile(versions_ / "trailing" / "trailing.json", "{\"a\": 1,}");
  // A link to another folder of the versions folder counts under its own name.
  WriteFile(versions_ / "real" / "real.json", "{\"id\": \"real\"}");
  // Reached through the link, the folder is called alias, so alias.json is looked up there and not
  // real.json. That is why one folder on disk yields two entries.
  WriteFile(versions_ / "real" / "alias.json", "{\"id\": \"through the link\"}");
  fs::create_symlink(versions_ / "real", versions_ / "alias");
  // The target holds a valid outside.json, so its location is the one reason left to leave it out.
  fs::create_symlink(outside / "outside", versions_ / "outside");
  fs::create_symlink(versions_ / "gone", versions_ / "dangling");
  fs::create_directories(versions_ / "brokenlink");
  fs::create_symlink(versions_ / "nowhere.json", versions_ / "brokenlink" / "brokenlink.json");
  // Root reads the locked file despite its permissions, so both the expected versions and the
  // expected errors depend on this.
  const bool privileged = geteuid() == 0;
  WriteFile(versions_ / "locked" / "locked.json", "{}");
  fs::permissions(versions_ / "locked" / "locked.json", fs::no_perms);

  LogCapture log;
  CefRefPtr<CefDictionaryValue> installed =
      CefParseJSON(Installed(), JSON_PARSER_RFC)->GetDictionary();
  CefDictionaryValue::KeyList keys;
  installed->GetKeys(keys);
  std::vector<std::string> names(keys.begin(), keys.end());
  std::vector<std::string> expected{"alias", "good", "real"};
  if (privileged) expected.push_back("locked");
  // "locked" was appended at the end, while the names are expected in key order.
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(expected, names);
  EXPECT_EQ("through the link", installed->GetDictionary("alias")->GetString("id").ToString());

  std::vector<std::string> errors;
  for (const auto& line : log.From(kSource)) {
    if (line.first == LOGSEVERITY_ERROR) errors.push_back(line.second);
  }
  // Folders are listed in no guaranteed order, so both lists are sorted before they are compared.
  std::sort(errors.begin(), errors.end());
  // The array is valid JSON but not an object, so the parser has no message and nothing follows
  // the colon. For the other two the message is taken from the parser itself, which keeps its
  // wording out of the test.
  std::vector<std::string> expectedErrors{
      "Couldn't parse version array: ",
      "Couldn't parse version broken: " + [] {
        cef_json_parser_error_t code;
        CefString message;
        CefParseJSONAndReturnError("{\"a\": ", JSON_PARSER_RFC, code, message);
        return message.ToString();
      }(),
      "Couldn't parse version trailing: " + [] {
        cef_json_parser_error_t code;
        CefString message;
        CefParseJSONAndReturnError("{\"a\": 1,}", JSON_PARSER_RFC, code, message);
        return message.ToString();
      }(),
      "Found an unexpected file dangling",
      "Found an unexpected file plain.txt",
      "Version brokenlink doesn't have a json file.",
      "Version empty is empty?",
      "Version folderjson doesn't have a json file.",
      "Version nojson doesn't have a json file.",
      "Version outside links outside the versions folder.",
  };
  if (!privileged) expectedErrors.push_back("Couldn't open version locked: Permission denied");
  std::sort(expectedErrors.begin(), expectedErrors.end());
  EXPECT_EQ(expectedErrors, errors);
}
