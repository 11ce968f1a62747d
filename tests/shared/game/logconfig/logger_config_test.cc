/*
 * Checks how LoggerConfig is read from a version's "logging" dictionary and how it becomes a
 * command line argument. Create has three outcomes: a config, nothing without an error when there
 * is no usable config, or nothing with a CORRUPT_VERSION error naming the bad field. A finished
 * config yields its argument through GetArgument, which puts a path in place of ${path}.
 * SetUserOverride swaps in a file of the user's, and from then on the folder given to GetArgument
 * no longer matters. The override tests work on real files in a temporary folder.
 */
#include "shared/game/LoggerConfig.h"

#include <fstream>
#include <string>

#include <boost/filesystem.hpp>
#include <boost/optional/optional_io.hpp>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "include/cef_parser.h"
#include "shared/game/LaunchErrors.h"
#include "include/test/cef_test_support.h"

namespace {

namespace fs = boost::filesystem;

// A text that isn't a JSON object fails the calling test and is printed with the failure.
CefRefPtr<CefDictionaryValue> Json(const std::string& text) {
  CefRefPtr<CefValue> value = CefParseJSON(text, JSON_PARSER_RFC);
  EXPECT_TRUE(value && value->GetType() == VTYPE_DICTIONARY) << text;
  return value->GetDictionary();
}

// ${path} is literal text here, a placeholder that stays in the config until GetArgument is
// called.
const char kValidClient[] =
    R"({"client": {"type": "log4j2-xml", "argument": "-Dlog4j.configurationFile=${path}",
        "file": {"id": "client-1.12.xml", "url": "http://127.0.0.1/client-1.12.xml",
                 "sha1": "bd65e7d2e3c237be76cfbef4c2405033d7f91521", "size": 888}}})";

// One input for Create and its outcome. When made is false and details is null, the logging entry
// was passed over without being an error.
struct CreateCase {
  const char* name;
  const char* logging;  // nullptr: no "logging" dictionary at all
  const char* details;  // nullptr: no error
  bool made;
};

class LoggerConfigCreate : public ::testing::TestWithParam<CreateCase> {};

TEST_P(LoggerConfigCreate, FollowsTheStepsInOrder) {
  const CreateCase& c = GetParam();
  boost::optional<LaunchError> error;
  // A null dictionary is valid input and means that the version has no logging section.
  std::shared_ptr<LoggerConfig> config =
      LoggerConfig::Create(c.logging ? Json(c.logging) : nullptr, "client", error);
  EXPECT_EQ(config != nullptr, c.made);
  if (c.details) {
    ASSERT_TRUE(error);
    // All malformed input shares one code, so the details alone tell which field was wrong. File,
    // URL and system error stay unset because nothing was read from disk or network.
    EXPECT_EQ(error->code, LaunchErrors::CORRUPT_VERSION);
    EXPECT_EQ(error->details, std::string(c.details));
    EXPECT_FALSE(error->file);
    EXPECT_FALSE(error->url);
    EXPECT_FALSE(error->HasSystemError());
  } else {
    // The message is evaluated just when the expectation fails, which is when error holds a value.
    EXPECT_FALSE(error) << error->ToString();
  }
}

// Several cases lack more than one field, and the field that gets reported shows the order of the
// checks. NoId has neither id nor argument and reports the id; Sha1NotString also lacks url and
// argument and reports sha1; NoUrl lacks the argument too. The argument therefore comes last, and
// it is not looked for inside "file". The type is compared with its case, so "LOG4J2-XML" is
// ignored as unknown. Ids that are absolute or climb out of the folder get the same message as an
// id of the wrong type.
INSTANTIATE_TEST_SUITE_P(
    Steps, LoggerConfigCreate,
    ::testing::Values(
        CreateCase{"NoLogging", nullptr, nullptr, false},
        CreateCase{"NoSide", R"({"server": {}})", nullptr, false},
        CreateCase{"SideIsList", R"({"client": []})",
                   "Missing or invalid type for logging.client (should be object)", false},
        CreateCase{"NoType", R"({"client": {}})",
                   "Missing or invalid type for logging.client.type (should be string)", false},
        CreateCase{"TypeNotString", R"({"client": {"type": 3}})",
                   "Missing or invalid type for logging.client.type (should be string)", false},
        CreateCase{"OtherType", R"({"client": {"type": "LOG4J2-XML"}})", nullptr, false},
        CreateCase{"NoFile", R"({"client": {"type": "log4j2-xml", "argument": "a"}})",
                   "Missing or invalid type for logging.client.file (should be object)", false},
        CreateCase{"NoId", R"({"client": {"type": "log4j2-xml", "file": {"url": "u"}}})",
                   "Missing or invalid type for logging.client.file.id (should be string)",
                   false},
        CreateCase{"IdLeavesFolder",
                   R"({"client": {"type": "log4j2-xml", "argument": "a",
                       "file": {"id": "../../evil.xml", "url": "u"}}})",
                   "Missing or invalid type for logging.client.file.id (should be string)",
                   false},
        CreateCase{"IdAbsolute",
                   R"({"client": {"type": "log4j2-xml", "argument": "a",
                       "file": {"id": "/etc/evil.xml", "url": "u"}}})",
                   "Missing or invalid type for logging.client.file.id (should be string)",
                   false},
        CreateCase{"Sha1NotString",
                   R"({"client": {"type": "log4j2-xml", "file": {"id": "i", "sha1": 1}}})",
                   "Missing or invalid type for logging.client.file.sha1 (should be string)",
                   false},
        CreateCase{"NoUrl", R"({"client": {"type": "log4j2-xml", "file": {"id": "i"}}})",
                   "Missing or invalid type for logging.client.file.url (should be string)",
                   false},
        CreateCase{"SizeDouble",
                   R"({"client": {"type": "log4j2-xml", "file": {"id": "i", "url": "u",
                       "size": 1.5}}})",
                   "Missing or invalid type for logging.client.file.size (should be int)", false},
        CreateCase{"SizeString",
                   R"({"client": {"type": "log4j2-xml", "file": {"id": "i", "url": "u",
                       "size": "5"}}})",
                   "Missing or invalid type for logging.client.file.size (should be int)", false},
        CreateCase{"ArgumentInsideFile",
                   R"({"client": {"type": "log4j2-xml", "file": {"id": "i", "url": "u",
                       "argument": "a"}}})",
                   "Missing or invalid type for logging.client.argument (should be string)",
                   false},
        CreateCase{"MinimalValid",
                   R"({"client": {"type": "log4j2-xml", "argument": "a",
                       "file": {"id": "i", "url": "u"}}})",
                   nullptr, true},
        CreateCase{"FullValid", kValidClient, nullptr, true}),
    [](const ::testing::TestParamInfo<CreateCase>& info) { return info.param.name; });

TEST(LoggerConfigTest, CreateTakesEveryField) {
  boost::optional<LaunchError> error;
  std::shared_ptr<LoggerConfig> config = LoggerConfig::Create(Json(kValidClient), "client", error);
  ASSERT_TRUE(config);
  EXPECT_EQ(config->id, "client-1.12.xml");
  // The file name comes from the id, not from the URL.
  EXPECT_EQ(config->file, fs::path("client-1.12.xml"));
  EXPECT_EQ(config->url, "http://127.0.0.1/client-1.12.xml");
  EXPECT_EQ(config->sha1, std::string("bd65e7d2e3c237be76cfbef4c2405033d7f91521"));
  EXPECT_EQ(config->size, uint64_t{888});
  EXPECT_EQ(config->argument, "-Dlog4j.configurationFile=${path}");
  // A config from the version starts without an override and as XML; SetUserOverride can change
  // both.
  EXPECT_FALSE(config->userOverride);
  EXPECT_TRUE(config->isXml);

  config = LoggerConfig::Create(Json(R"({"client": {"type": "log4j2-xml", "argument": "a",
                                             "file": {"id": "i", "url": "u"}}})"),
                                "client", error);
  ASSERT_TRUE(config);
  // Missing optional fields stay unset instead of becoming an empty string or 0, so a reader can
  // tell "not given" from a real value.
  EXPECT_FALSE(config->sha1);
  EXPECT_FALSE(config->size);
}

TEST(LoggerConfigTest, IncompatibleTypeIsLoggedAndIgnored) {
  std::vector<std::string> lines;
  // The capture holds a reference to lines, so it has to be removed before this test returns.
  cefengine::SetLogCaptureForTesting(
      [&](cef_log_severity_t, const std::string& line) { lines.push_back(line); });
  boost::optional<LaunchError> error;
  EXPECT_FALSE(
      LoggerConfig::Create(Json(R"({"client": {"type": "log4j2-json"}})"), "client", error));
  cefengine::SetLogCaptureForTesting(nullptr);
  EXPECT_FALSE(error);
  // Matches the severity and source file but stops at the bracket, which leaves the line number
  // free to change.
  EXPECT_THAT(lines, ::testing::Contains(::testing::HasSubstr(
                         ":INFO:shared/game/LoggerConfig(")));
  EXPECT_THAT(lines, ::testing::Contains(::testing::HasSubstr(
                         "Ignored incompatible log config 'log4j2-json'")));
}

// Gives each test its own temporary folder, with a random name so that parallel runs don't
// collide.
class LoggerConfigFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = fs::temp_directory_path() / fs::unique_path("logconfig-%%%%-%%%%");
    // The space in the name lets a test show that paths reach the argument unquoted and unescaped.
    fs::create_directories(dir / "my configs");
  }
  void TearDown() override { fs::remove_all(dir); }

  // A config without checksum or size, for tests where just the argument and the override count.
  LoggerConfig Config(std::string argument) const {
    return LoggerConfig("client.xml", "client.xml", boost::none, "u", boost::none, argument);
  }

  fs::path dir;
};

TEST_F(LoggerConfigFiles, ArgumentReplacesEveryPlaceholder) {
  // This folder is not created: the replacement works on text and doesn't need the file to exist.
  const fs::path configs = dir / "assets" / "log_configs";
  const std::string path = (configs / "client.xml").string();
  // Covers no placeholder, one, and two in a row. In "${pa${path}th}" the inner placeholder is
  // replaced and the text around it stays, giving "${pa", the path and "th}".
  struct {
    std::string argument;
    std::string expected;
  } cases[] = {
      {"-Dplain", "-Dplain"},
      {"-Dlog4j.configurationFile=${path}", "-Dlog4j.configurationFile=" + path},
      {"${path}:${path}", path + ":" + path},
      {"${pa${path}th}", "${pa" + path + "th}"},
  };
  for (const auto& c : cases) EXPECT_EQ(Config(c.argument).GetArgument(configs), c.expected);
}

TEST_F(LoggerConfigFiles, UserOverrideOnRegularFile) {
  LoggerConfig config = Config("-Dfile=${path}");
  const fs::path spaced = dir / "my configs" / "my log.xml";
  // The temporary stream closes at the end of this statement, so the file is complete before it is
  // checked.
  std::ofstream(spaced.string()) << "<Configuration/>";

  // An empty result means the override was accepted. The second argument becomes the config's
  // isXml.
  EXPECT_FALSE(config.SetUserOverride(spaced, false));
  EXPECT_EQ(config.userOverride, spaced);
  EXPECT_FALSE(config.isXml);
  // The folder passed in plays no part once an override is set.
  EXPECT_EQ(config.GetArgument(dir / "ignored"), "-Dfile=" + spaced.string());
}

TEST_F(LoggerConfigFiles, UserOverrideRefusesWhatIsNoRegularFile) {
  LoggerConfig config = Config("-Dfile=${path}");
  const fs::path link = dir / "link.xml";
  fs::create_symlink(dir / "my configs", link);
  // The link leads to a directory, so following it doesn't find a regular file either.
  for (const fs::path& path : {dir / "my configs", dir / "missing.xml", link}) {
    boost::optional<LaunchError> error = config.SetUserOverride(path, false);
    ASSERT_TRUE(error) << path;
    EXPECT_EQ(error->code, LaunchErrors::LOG_CONFIG_NOT_A_FILE);
    EXPECT_EQ(error->file, path);
    EXPECT_FALSE(error->details);
    // A refused override changes nothing: isXml stays true although false was passed, and the same
    // config can be tried with the next path.
    EXPECT_FALSE(config.userOverride);
    EXPECT_TRUE(config.isXml);
  }
}

}  // namespace
