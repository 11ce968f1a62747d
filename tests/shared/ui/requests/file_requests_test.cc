/*
 * Covers the requests that open a file or folder and the one that copies a page out of the
 * launcher's packaged pages. Opening is answered by the time the request returns, while a copy is
 * answered later from another thread, so those tests wait before they look at the reply or the
 * copied file. A failed copy adds a third argument with an error code and details. Copies are
 * tried with the fixture's provider, with none, and with a real archive before and after it is
 * loaded.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "DispatcherFixture.h"
#include "osx/io/PackagedUiProvider.h"
#include "shared/game/fixtures/ZipWriter.h"
#include "support/ui/ResourceFetcher.h"

namespace uitest {
namespace {

class FileRequestsTest : public DispatcherTest {
 protected:
  std::vector<std::string> Opened() const {
    std::vector<std::string> lines;
    std::string record = ReadFile(openerRecord_);
    size_t start = 0;
    // Each search starts just behind the last newline, so `a\nb\n` gives `a` and `b`. Text after
    // the last newline is left out, and an empty record gives an empty vector.
    for (size_t end = record.find('\n'); end != std::string::npos;
         start = end + 1, end = record.find('\n', start)) {
      lines.push_back(record.substr(start, end - start));
    }
    return lines;
  }
};

TEST_F(FileRequestsTest, OpenAnswersWithThePlatformsResult) {
  WriteFile(workDir_ / "notes.txt", "n");
  CefRefPtr<PageBrowser> browser = new PageBrowser();
  struct Case {
    std::string request;
    fs::path path;
    bool opened;
  };
  // A file doesn't pass for a folder, nor a folder for a text file, and a missing path fails as
  // well.
  const std::vector<Case> cases = {
      {"open_directory", workDir_, true},
      {"open_directory", workDir_ / "notes.txt", false},
      {"open_directory", workDir_ / "missing", false},
      {"open_text_file", workDir_ / "notes.txt", true},
      {"open_text_file", workDir_, false},
  };
  int token = 1;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.request + " " + c.path.string());
    EXPECT_TRUE(Send(browser, c.request,
                     "[" + std::to_string(token) + R"(, ")" + c.path.string() + R"("])"));
    auto replies = browser->MessagesNamed("open_file_callback");
    // Tokens count up from 1, so the token is also the number of replies due by now. This has to
    // be an assertion, because `back()` needs a reply to exist.
    ASSERT_EQ(replies.size(), static_cast<size_t>(token));
    EXPECT_EQ(replies.back().arguments->GetSize(), 2u);
    EXPECT_EQ(replies.back().arguments->GetInt(0), token);
    EXPECT_EQ(replies.back().arguments->GetBool(1), c.opened);
    ++token;
  }
  // Only the first and fourth rows succeed; a refused request leaves no line in the opener's
  // record.
  EXPECT_EQ(Opened().size(), 2u);
}

TEST_F(FileRequestsTest, ExtractAnswersFromItsOwnThread) {
  uiProvider_.entries["index.html"] = "<html>";
  CefRefPtr<PageBrowser> browser = new PageBrowser();
  const fs::path copy = workDir_ / "copy.html";
  EXPECT_TRUE(Send(browser, "extract_file", R"([1, "index.html", ")" + copy.string() + R"("])"));
  // Names the same destination as the good copy: a failed extract must leave that file intact,
  // whichever of the two ends last.
  EXPECT_TRUE(Send(browser, "extract_file", R"([2, "absent.html", ")" + copy.string() + R"("])"));
  ASSERT_TRUE(browser->WaitForCount("extract_file_callback", 2));
  auto replies = browser->MessagesNamed("extract_file_callback");
  // The two copies run side by side: their answers may come in either order.
  if (replies[0].arguments->GetInt(0) != 1) std::swap(replies[0], replies[1]);
  EXPECT_EQ(replies[0].arguments->GetSize(), 2u);
  EXPECT_TRUE(replies[0].arguments->GetBool(1));
  EXPECT_EQ(ReadFile(copy), "<html>");
  // Stops the test here if the third argument is missing, since the error dictionary is read from
  // it below.
  ASSERT_EQ(replies[1].arguments->GetSize(), 3u);
  EXPECT_EQ(replies[1].arguments->GetInt(0), 2);
  EXPECT_FALSE(replies[1].arguments->GetBool(1));
  CefRefPtr<CefDictionaryValue> error = replies[1].arguments->GetDictionary(2);
  EXPECT_EQ(error->GetString("error"), "cant_access_file");
  EXPECT_EQ(error->GetString("details"), "absent.html");
}

TEST_F(FileRequestsTest, ExtractWithoutPackagedPages) {
  // Without a resource manager and a provider the request must still be answered, with an error
  // instead of a crash.
  FileRequests requests(nullptr, nullptr);
  CefRefPtr<PageBrowser> browser = new PageBrowser();
  OnUi([&] { requests.ExtractFile(browser, 4, "index.html", "/tmp/x.html"); });
  ASSERT_TRUE(browser->WaitForCount("extract_file_callback", 1));
  CefRefPtr<CefListValue> reply = browser->MessagesNamed("extract_file_callback")[0].arguments;
  EXPECT_FALSE(reply->GetBool(1));
  CefRefPtr<CefDictionaryValue> error = reply->GetDictionary(2);
  EXPECT_EQ(error->GetString("error"), "cant_copy_file");
  EXPECT_EQ(error->GetString("details"), "UI isn't available yet.");
  // The details hold a message here, so the requested name is told separately.
  EXPECT_EQ(error->GetString("displayName"), "index.html");
}

// The copy through the launcher's own packaged pages, before and after they are loaded.
TEST_F(FileRequestsTest, ExtractFromThePackagedPages) {
  const fs::path archive = root_ / "ui.zip";
  WriteFile(archive, instances_test::ZipWriter::Archive({{"launcher.html", "<html>launcher</html>"},
                                                         {"css/style.css", "body {}"}}));
  CefRefPtr<CefResourceManager> manager = new CefResourceManager();
  // The manager takes ownership in `AddProvider`, so this plain pointer is valid only while the
  // manager lives and must not be deleted here.
  auto* provider = new PackagedUiProvider("korvan://launcher", archive);
  manager->AddProvider(provider, 50, "local_launcher_ui");
  FileRequests requests(manager, provider);
  CefRefPtr<PageBrowser> browser = new PageBrowser();
  // The error of each extract, in token order; empty for a copy made.
  auto extract = [&](int token, const std::string& name, const fs::path& destination) {
    OnUi([&] { requests.ExtractFile(browser, token, name, destination.string()); });
    // Waits for this token's own reply, because replies to earlier calls stay in the list. Each
    // call therefore needs a token of its own.
    EXPECT_TRUE(browser->WaitUntil([&](const std::vector<RecordingBrowser::Message>& messages) {
      for (const auto& message : messages) {
        if (message.arguments->GetInt(0) == token) return true;
      }
      return false;
    }));
    for (const auto& message : browser->MessagesNamed("extract_file_callback")) {
      if (message.arguments->GetInt(0) != token) continue;
      if (message.arguments->GetBool(1)) {
        EXPECT_EQ(message.arguments->GetSize(), 2u);
        return std::string();
      }
      CefRefPtr<CefDictionaryValue> error = message.arguments->GetDictionary(2);
      return error->GetString("error").ToString() + " " + error->GetString("details").ToString();
    }
    // Reached if the wait above ended without a reply, as its expectation doesn't stop the lambda.
    return std::string("no reply");
  };

  // The archive is already on disk, but no page has been fetched yet, so its entries can't be
  // copied.
  EXPECT_EQ(extract(1, "launcher.html", workDir_ / "early.html"),
            "cant_copy_file UI isn't available yet.");
  {
    ResourceFetcher fetcher(manager);
    // Fetching one page loads the archive as a whole: the next copy takes an entry that was not
    // fetched itself.
    ASSERT_TRUE(fetcher.Fetch("korvan://launcher/launcher.html").answered);
  }
  EXPECT_EQ(extract(2, "css/style.css", workDir_ / "style.css"), "");
  EXPECT_EQ(ReadFile(workDir_ / "style.css"), "body {}");
  EXPECT_EQ(extract(3, "missing.html", workDir_ / "missing.html"),
            "cant_access_file missing.html");
  std::string noFolder = extract(4, "launcher.html", workDir_ / "no/such/folder/x.html");
  // The page exists this time and the destination's folder does not. `rfind` from position 0 tests
  // for a prefix; the rest is the system's text, of which one phrase is checked.
  EXPECT_EQ(noFolder.rfind("cant_access_file ", 0), 0u) << noFolder;
  EXPECT_NE(noFolder.find("No such file or directory"), std::string::npos) << noFolder;
  // The resource manager belongs to the IO thread, so the test gives up its reference there and
  // waits until that is done.
  threads_->RunAndWait(TID_IO, [&] { manager = nullptr; });
}

}  // namespace
}  // namespace uitest
