// The platform services: the operating system's version and languages, opening folders and
// text files through the desktop's opener, window kinds and the framework's resources.
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <stdlib.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include <boost/filesystem.hpp>
#include <boost/optional.hpp>

#include "osx/io/OSXSystemUtils.h"
#include "osx/io/SystemText.h"
#include "shared/io/Settings.h"
#include "support/ui/FileText.h"
#include "support/ui/LogCapture.h"

namespace fs = boost::filesystem;

namespace {

constexpr char kSource[] = "osx/io/OSXSystemUtils";
const std::string kOpener = TEST_SOURCE_DIR "/support/opener/recording-opener.sh";

// Sets an environment variable for the scope, restoring what was there.
class ScopedEnvironment {
 public:
  // The name is kept as a pointer, so it must outlive the scope; the callers pass literals. The
  // old value is copied before the change, because setenv may invalidate what getenv returned. A
  // null value removes the variable instead of setting it.
  ScopedEnvironment(const char* name, const char* value) : name_(name) {
    if (const char* old = getenv(name)) old_ = old;
    if (value)
      setenv(name, value, 1);
    else
      unsetenv(name);
  }
  // Scopes on the same variable may nest: they end in reverse order, so each puts back what the
  // one outside it had set.
  ~ScopedEnvironment() {
    if (old_)
      setenv(name_, old_->c_str(), 1);
    else
      unsetenv(name_);
  }

 private:
  const char* name_;
  // None means the variable was absent, which differs from present but empty.
  boost::optional<std::string> old_;
};

// Streaming a path adds quotes and escapes, which path.string() does not. Expected log messages
// are built with this so that they match paths printed the same way.
std::string Quoted(const fs::path& path) {
  std::ostringstream text;
  text << path;
  return text.str();
}

class OpenerTest : public ::testing::Test {
 protected:
  void SetUp() override { fs::create_directories(folder_); }
  // A test may have made folder_ the current folder, so the process steps out of it before it is
  // removed. The error code overloads keep a failed clean-up from throwing out of the teardown.
  void TearDown() override {
    boost::system::error_code ignored;
    fs::current_path(previousFolder_, ignored);
    fs::remove_all(folder_, ignored);
  }

  // The argument lists the opener was started with, one per start.
  std::vector<std::vector<std::string>> Starts() {
    // The record has one line per start, with a NUL after each argument. A line holding "a", NUL,
    // "b c", NUL gives {"a", "b c"}, so spaces inside an argument can't be mistaken for
    // separators. An empty line is a start without arguments.
    std::vector<std::vector<std::string>> starts;
    std::istringstream lines(ReadFile(record_));
    std::string line;
    while (std::getline(lines, line)) {
      std::vector<std::string> arguments;
      size_t start = 0;
      for (size_t end; (end = line.find('\0', start)) != std::string::npos; start = end + 1)
        arguments.push_back(line.substr(start, end - start));
      starts.push_back(arguments);
    }
    return starts;
  }

  // Returns the messages logged under kSource in order, and fails the test for each one that isn't
  // an error.
  std::vector<std::string> Errors(LogCapture& log) {
    std::vector<std::string> errors;
    for (const auto& line : log.From(kSource)) {
      EXPECT_EQ(LOGSEVERITY_ERROR, line.first);
      errors.push_back(line.second);
    }
    return errors;
  }

  // Canonical, because tests compare this path as text with what the opener received; a temporary
  // folder reached through a link could otherwise be spelled in two ways. The members below build
  // on each other, so their order matters: record_ needs folder_, and recordVariable_ needs
  // record_.
  fs::path folder_ =
      fs::canonical(fs::temp_directory_path()) / fs::unique_path("opener-%%%%-%%%%");
  fs::path record_ = folder_ / "record";
  fs::path previousFolder_ = fs::current_path();
  ScopedEnvironment opener_{"TESSARION_OPENER", kOpener.c_str()};
  ScopedEnvironment recordVariable_{"OPENER_RECORD", record_.c_str()};
};

}  // namespace

TEST(SystemTextTest, VersionFromRelease) {
  // Up to three leading numbers count and missing ones become 0, so "5.15" gives "5.15.0" and a
  // fourth is dropped. Reading stops at the first part that isn't a number: "6.x.1" keeps 6 but
  // not the 1 after the x. A number too large for an int, as in the last case, ends it in the same
  // way and leaves "0.0.0".
  struct Case {
    const char* release;
    const char* version;
  } cases[] = {
      {"6.1.0-18-amd64", "6.1.0"}, {"5.15", "5.15.0"},     {"10.14", "10.14.0"},
      {"4.19.0+", "4.19.0"},       {"7", "7.0.0"},         {"1.2.3.4", "1.2.3"},
      {"", "0.0.0"},               {"abc", "0.0.0"},       {"6.x.1", "6.0.0"},
      {"99999999999.1.1", "0.0.0"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.version, SystemText::VersionFromRelease(c.release)) << c.release;
}

TEST(SystemTextTest, LanguagesFromEnvironment) {
  using List = std::vector<std::string>;
  // A LANGUAGE list wins over LANG, while an unset or empty LANGUAGE falls back to it. Encodings,
  // "@" modifiers and scripts are dropped, so "zh_Hans_CN" becomes "zh-CN". Empty list entries are
  // skipped, and "C" and "POSIX" name no language.
  struct Case {
    const char* language;
    const char* lang;
    List languages;
  } cases[] = {
      {nullptr, "en_US.UTF-8", {"en-US"}},
      {"", "de_DE@euro", {"de-DE"}},
      {"en_US:de_DE:zh_Hans_CN", "fr_FR.UTF-8", {"en-US", "de-DE", "zh-CN"}},
      {"zh-Hans-CN", nullptr, {"zh-CN"}},
      {"es_419", nullptr, {"es-419"}},
      {"fr", nullptr, {"fr"}},
      {"sr_RS@latin:pt_BR", nullptr, {"sr-RS", "pt-BR"}},
      {"::en_GB:", nullptr, {"en-GB"}},
      {nullptr, "C.UTF-8", {}},
      {nullptr, "POSIX", {}},
      {nullptr, nullptr, {}},
      {nullptr, "", {}},
  };
  for (const Case& c : cases) {
    // A std::string can't be made from a null pointer, so an unset variable gets a printable name.
    SCOPED_TRACE(std::string(c.language ? c.language : "(unset)") + " / " +
                 (c.lang ? c.lang : "(unset)"));
    EXPECT_EQ(c.languages, SystemText::LanguagesFromEnvironment(c.language, c.lang));
  }
}

TEST(SystemUtilsTest, LanguagesListComesFromTheEnvironment) {
  ScopedEnvironment language("LANGUAGE", "en_US:de_DE:zh_Hans_CN");
  // Differs from all entries of LANGUAGE, so a list that took LANG in as well would show it.
  ScopedEnvironment lang("LANG", "fr_FR.UTF-8");
  CefRefPtr<CefListValue> languages = GetOSLanguages();
  ASSERT_EQ(3u, languages->GetSize());
  EXPECT_EQ("en-US", languages->GetString(0).ToString());
  EXPECT_EQ("de-DE", languages->GetString(1).ToString());
  EXPECT_EQ("zh-CN", languages->GetString(2).ToString());

  // These hide the two scopes above until the test ends, then give way to them in reverse order.
  ScopedEnvironment noLanguage("LANGUAGE", nullptr);
  ScopedEnvironment noLang("LANG", nullptr);
  EXPECT_EQ(0u, GetOSLanguages()->GetSize());
}

TEST(SystemUtilsTest, FixedAnswers) {
  EXPECT_EQ("x86_64", GetOSArchitecture());
  EXPECT_TRUE(SystemSupportsDialogs());
  EXPECT_TRUE(SystemSupportsClipboard());
  EXPECT_EQ(0, GetLauncherUpdateMethod());
  EXPECT_EQ("launcher", WindowTypeToString(WINDOW_LAUNCHER));
  EXPECT_EQ("log", WindowTypeToString(WINDOW_LOG));
  EXPECT_EQ("dev", WindowTypeToString(WINDOW_DEV));
  // Numbers above and below the named kinds both get the fallback name.
  EXPECT_EQ("unknown", WindowTypeToString(static_cast<LauncherWindowType>(7)));
  EXPECT_EQ("unknown", WindowTypeToString(static_cast<LauncherWindowType>(-1)));
}

TEST(SystemUtilsTest, OpenerIsXdgOpenUnlessOverridden) {
  ScopedEnvironment unset("TESSARION_OPENER", nullptr);
  EXPECT_EQ("xdg-open", Settings::openerCommand());
  ScopedEnvironment set("TESSARION_OPENER", "/opt/opener");
  EXPECT_EQ("/opt/opener", Settings::openerCommand());
}

TEST_F(OpenerTest, FoldersAndFilesOfTheRightKindGoToTheOpenerAsOneArgument) {
  // Names a shell or an option parser would take apart.
  const fs::path folder = folder_ / "-rf \"quoted\" & $(spaced) 'x'";
  const fs::path file = folder / "--help notes.txt";
  fs::create_directories(folder);
  WriteFile(file, "text");
  // The link's target lies directly in folder_, so ".." after the link leads to folder_ whether or
  // not links are followed first.
  fs::create_symlink(folder, folder_ / "link");

  LogCapture log;
  EXPECT_TRUE(OpenDirectory(folder));
  EXPECT_TRUE(OpenTextFile(file));
  EXPECT_TRUE(OpenDirectory(folder_ / "link" / "." / ".."));
  // A relative path is taken from the process's current folder.
  fs::current_path(folder_);
  // This relative name begins with "-rf". The starts expected below hold absolute paths, so the
  // opener never sees an argument with a leading dash.
  const fs::path name = folder.filename();
  EXPECT_TRUE(OpenTextFile(name / "--help notes.txt"));
  EXPECT_TRUE(OpenDirectory(name / ".." / name));

  using Start = std::vector<std::string>;
  // One inner list per call, in call order. A single element in each shows that spaces, quotes and
  // "$()" did not split the path.
  EXPECT_EQ((std::vector<Start>{{folder.string()},
                                {file.string()},
                                {folder_.string()},
                                {file.string()},
                                {folder.string()}}),
            Starts());
  EXPECT_TRUE(Errors(log).empty());
}

TEST_F(OpenerTest, WrongKindsAndMissingPathsAreRefusedWithTheirReason) {
  const fs::path folder = folder_ / "a \"folder\" & more";
  const fs::path file = folder_ / "file.txt";
  const fs::path missing = folder_ / "-missing";
  fs::create_directories(folder);
  WriteFile(file, "text");
  // The target is never created, so the link itself exists but leads to nothing.
  fs::create_symlink(folder_ / "gone", folder_ / "dangling");

  LogCapture log;
  EXPECT_FALSE(OpenDirectory(missing));
  EXPECT_FALSE(OpenDirectory(file));
  EXPECT_FALSE(OpenDirectory(folder_ / "dangling"));
  EXPECT_FALSE(OpenTextFile(missing));
  EXPECT_FALSE(OpenTextFile(folder));
  EXPECT_FALSE(OpenTextFile(""));
  // A path that leads nowhere, the dangling link and the empty path included, is reported as not
  // being the wanted kind. One that exists as the other kind carries the text of error 0 instead.
  EXPECT_EQ((std::vector<std::string>{
                "Couldn't open " + Quoted(missing) + ": not a directory",
                "Couldn't open " + Quoted(file) + ": error 0: Success",
                "Couldn't open " + Quoted(folder_ / "dangling") + ": not a directory",
                "Couldn't open " + Quoted(missing) + ": not a file",
                "Couldn't open " + Quoted(folder) + ": error 0: Success",
                "Couldn't open \"\": not a file",
            }),
            Errors(log));
  // The refusals come before the opener is started, so nothing was recorded.
  EXPECT_TRUE(Starts().empty());
  // The path prints the way paths print: quotes and "&" escaped with "&".
  EXPECT_EQ("\"" + folder_.string() + "/a &\"folder&\" && more\"", Quoted(folder));
}

TEST_F(OpenerTest, AFailingOpenerIsReportedWithItsStatus) {
  const fs::path folder = folder_ / "folder";
  fs::create_directories(folder);
  WriteFile(folder_ / "notes.txt", "text");
  LogCapture log;
  {
    // The recording opener takes its exit status from this variable, which it inherits from the
    // test process.
    ScopedEnvironment status("OPENER_EXIT", "3");
    EXPECT_FALSE(OpenDirectory(folder));
  }
  {
    ScopedEnvironment absent("TESSARION_OPENER", "/nonexistent/opener");
    EXPECT_FALSE(OpenDirectory(folder));
  }
  {
    // A bare name is searched for on PATH, unlike the absolute one above; both fail before there
    // is an exit status to report.
    ScopedEnvironment onPath("TESSARION_OPENER", "no-such-opener-anywhere");
    // The file exists, so the failure comes from the opener and not from the check of the path.
    // The message keeps the ".." as the caller wrote it.
    EXPECT_FALSE(OpenTextFile(folder / ".." / "notes.txt"));
  }
  EXPECT_EQ((std::vector<std::string>{
                "Couldn't open " + Quoted(folder) + ": the opener \"" + kOpener +
                    "\" exited with status 3",
                "Couldn't open " + Quoted(folder) +
                    ": can't start the opener \"/nonexistent/opener\": No such file or directory",
                "Couldn't open " + Quoted(folder / ".." / "notes.txt") +
                    ": can't start the opener \"no-such-opener-anywhere\": No such file or "
                    "directory",
            }),
            Errors(log));
}

TEST(ResourceTest, EachBundleServesItsOwnResources) {
  const fs::path root =
      fs::canonical(fs::temp_directory_path()) / fs::unique_path("bundles-%%%%-%%%%");
  struct Bundle {
    fs::path framework;
    void* module = nullptr;
    const char* (*probe)(const char*) = nullptr;
  } bundles[2];
  int index = 0;
  for (Bundle& bundle : bundles) {
    bundle.framework = root / ("Copy " + std::to_string(index++) + ".app") / "Contents" /
                       "Frameworks" / "launcher.framework";
    fs::create_directories(bundle.framework / "Resources");
    // Each bundle needs a file of its own, since dlopen returns the module already loaded when it
    // is given the same file again.
    fs::copy_file(RESOURCE_PROBE, bundle.framework / "liblauncher.so");
    WriteFile(bundle.framework / "Resources" / "ui.zip", "pages");
    // Both modules export the same symbol. RTLD_LOCAL keeps them apart, and the lookup below goes
    // through the handle.
    bundle.module = dlopen((bundle.framework / "liblauncher.so").c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_TRUE(bundle.module) << dlerror();
    bundle.probe = reinterpret_cast<const char* (*)(const char*)>(dlsym(bundle.module, "ProbeResource"));
    ASSERT_TRUE(bundle.probe);
  }
  // Both copies are loaded before either is asked, so an answer shared between them would show up
  // as the wrong bundle's path.
  for (Bundle& bundle : bundles) {
    const std::string expected = (bundle.framework / "Resources" / "ui.zip").string();
    EXPECT_EQ(expected, bundle.probe("ui.zip"));
    // Only the last component of the name counts; the folders before it need not exist.
    EXPECT_EQ(expected, bundle.probe("some/folders/ui.zip"));
    // Wrapped in a string because EXPECT_EQ would compare two C strings by address.
    EXPECT_EQ("", std::string(bundle.probe("missing.zip")));
    EXPECT_EQ("", std::string(bundle.probe("")));
  }
  // A resource that is a folder is none.
  fs::create_directories(bundles[0].framework / "Resources" / "folder.zip");
  EXPECT_EQ("", std::string(bundles[0].probe("folder.zip")));
  // The probe functions and the text they return belong to the modules, so neither may be used
  // from here on.
  for (Bundle& bundle : bundles) dlclose(bundle.module);
  fs::remove_all(root);
}
