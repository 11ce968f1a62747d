// The bridge from test pages through real renderhost processes to the launcher's own request
// handlers: what each function sends, and the handlers' replies reaching the right function.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include <boost/filesystem.hpp>

#include "HostedBridge.h"
#include "support/files/TestFiles.h"

namespace {

namespace fs = boost::filesystem;
using bridgetest::BridgeSession;
using Strings = std::vector<std::string>;

// The page's marks without the preferences it wrote.
Strings Marks(BridgeSession& s, int page) {
  Strings marks = s.Marks(page);
  marks.erase(std::remove_if(marks.begin(), marks.end(),
                             [](const std::string& mark) { return mark.rfind("{", 0) == 0; }),
              marks.end());
  return marks;
}

TEST(BridgeHostTest, PreferencesAndSystemInformation) {
  HostedBridge host;
  ASSERT_TRUE(host.Run([](HostedBridge& h) {
    BridgeSession& s = h.session();
    int page = s.Open("korvan://launcher/host_prefs.html");
    ASSERT_TRUE(s.WaitForPrefix(page, "write_preferences(\"info ") != "");
    EXPECT_EQ(s.Count(page, "read_preferences(0)"), 1u);
    EXPECT_EQ(s.Count(page, "read_preferences(1)"), 1u);
    EXPECT_EQ(s.Count(page, "get_system_info(0)"), 1u);
    const std::string work = h.workDir().string();
    EXPECT_EQ(Marks(s, page),
              (Strings{"first [\"\",\"{}\"]",
                       "second [\"\",\"{\\\"profiles\\\":{\\\"a\\\":\\\"\xC3\xA9\\\"}}\"]",
                       "info [\"osx\",\"x86_64\",\"" + work +
                           "\",{clipboard:true,fileDialogs:true},\"boolean\",false,\"string\"]"}));
    EXPECT_EQ(testfiles::ReadFile(h.workDir() / "launcher_profiles.json"),
              "{\"profiles\":{\"a\":\"\xC3\xA9\"}}");
    EXPECT_EQ(testfiles::ReadFile(h.workDir() / "launcher_profiles.json.backup"),
              "{\"backup\":true}");
  }));
}

TEST(BridgeHostTest, FilesClipboardAndHashes) {
  HostedBridge host;
  host.Package("page.html", "<html>packaged</html>");
  testfiles::WriteFile(host.workDir() / "folder" / "file.txt", "text");
  std::string clipboard;
  ASSERT_TRUE(host.Run([&](HostedBridge& h) {
    BridgeSession& s = h.session();
    int page = s.Open("korvan://launcher/host_files.html");
    const std::string work = h.workDir().string();
    const Strings expected = {
        "info file [{locked:false,path:\"" + work + "/folder/file.txt\",type:\"file\"}]",
        "info folder [{locked:false,path:\"" + work + "/folder\",type:\"directory\"}]",
        "info missing [{locked:false,path:\"" + work + "/missing\",type:\"none\"}]",
        "open file [true]",
        "open folder [true]",
        "open file on folder [false]",
        "open missing [false]",
        "extract [null]",
        "extract missing [{details:\"missing.html\",error:\"cant_access_file\"}]",
        "clipboard true",
        "sha1 a1243149cd1d61806aed5d1789ad83632385e215",
        "end object"};
    for (const std::string& mark : expected) {
      EXPECT_TRUE(s.WaitForMark(page, mark)) << mark << "\n"
                                             << ::testing::PrintToString(s.Marks(page));
    }
    bridgetest::ExpectCases(s.Events(page),
                            {{"openFile no callback", {},
                              "threw Invalid arguments to OpenFile or OpenDirectory."}});
    // Open file and open directory count on one counter.
    for (const std::string& request : Strings{
             "open_text_file(0, \"" + work + "/folder/file.txt\")",
          "open_directory(1, \"" + work + "/folder\")", "open_text_file(2, \"" + work + "/folder\")",
          "open_directory(3, \"" + work + "/missing\")", "get_file_info(2, \"missing\")",
          "extract_file(1, \"missing.html\", \"" + work + "/never.html\")"}) {
      EXPECT_EQ(s.Count(page, request), 1u) << request;
    }
    EXPECT_EQ(h.Opened().size(), 2u) << ::testing::PrintToString(h.Opened());
    EXPECT_EQ(testfiles::ReadFile(h.workDir() / "copied.html"), "<html>packaged</html>");
    EXPECT_FALSE(fs::exists(h.workDir() / "never.html"));
    clipboard = s.ReadClipboard();
  }));
  EXPECT_EQ(clipboard, "\xC3\xA9t\xC3\xA9 \xF0\x9F\x98\x80");
}

}  // namespace
