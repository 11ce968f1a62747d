/*
 * Reads the launcher manifest into a LauncherConfiguration and passes the rollout percentage to
 * the Platform. parseLauncherConfiguration parses the text first, then fills in the Java
 * launcher's part and the entry for the current platform. Small lookup helpers turn missing or
 * wrongly typed members into null, empty text or zero, so one odd field does not reject the
 * manifest. A true result therefore says that the text was parsed, not that the fields were
 * filled.
 */
#include "startpad/configuration/JsonParser.h"

#include <cmath>
#include <limits>
#include <memory>

#include <json/reader.h>
#include <json/value.h>

#include "startpad/configuration/LauncherConfiguration.h"
#include "startpad/configuration/Settings.h"
#include "startpad/platform/Platform.h"

namespace {

// The member |key| of |value| when both are what they should be; null otherwise.
Json::Value Member(const Json::Value& value, const char* key) {
  // The find of jsoncpp accepts only objects and null, so arrays and scalars are stopped here. The
  // lookups run after the try block of the parser, where an exception would not be caught.
  if (!value.isObject())
    return Json::Value::nullSingleton();
  const Json::Value* found = value.find(key, key + std::char_traits<char>::length(key));
  return found ? *found : Json::Value::nullSingleton();
}

// Null in gives null out, which lets nested lookups be chained without a test at each level.
Json::Value Entry(const Json::Value& value, const char* key) {
  Json::Value member = Member(value, key);
  return member.isObject() ? member : Json::Value::nullSingleton();
}

// The fallback serves only a missing or null member. A number, array or object gives "" instead,
// so a "downloadhash" of 5 becomes empty and does not take the value of "apphash".
std::string Text(const Json::Value& value, const char* key, const std::string& fallback) {
  const Json::Value member = Member(value, key);
  if (member.isNull())
    return fallback;
  if (member.isString())
    return member.asString();
  if (member.isBool())
    return member.asBool() ? "true" : "false";
  return "";
}

// Drops the fraction and clamps to the range of int: 12.9 gives 12, -0.5 gives 0 and 1e12 gives
// the largest int. True counts as 1, and text gives 0 even when it holds digits, as in "50".
int WholeNumber(const Json::Value& value, const char* key) {
  const Json::Value member = Member(value, key);
  if (member.isBool())
    return member.asBool() ? 1 : 0;
  if (!member.isNumeric())
    return 0;
  const double number = std::trunc(member.asDouble());
  // NaN fails both range comparisons below and would reach the cast.
  if (std::isnan(number))
    return 0;
  if (member.isInt())
    return member.asInt();
  // The limits are tested before the cast because converting a double outside the range of int is
  // undefined behaviour.
  if (number >= std::numeric_limits<int>::max())
    return std::numeric_limits<int>::max();
  if (number <= std::numeric_limits<int>::min())
    return std::numeric_limits<int>::min();
  return static_cast<int>(number);
}

}  // namespace

bool JsonParser::parseLauncherConfiguration(const std::string& text,
                                            LauncherConfiguration& configuration,
                                            Settings& settings, Platform& platform) {
  if (text.empty())
    return false;
  Json::CharReaderBuilder builder;
  builder["allowComments"] = true;
  // Lets a root that is neither object nor array parse as well; such a document is accepted, and
  // the lookups then find nothing in it.
  builder["strictRoot"] = false;
  builder["collectComments"] = false;
  const std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
  Json::Value document;
  std::string errors;
  // The reader throws, rather than answers false, for a document nested past its depth limit;
  // from a broken or hostile server that is no manifest either, not the end of the startpad.
  try {
    if (!reader->parse(text.data(), text.data() + text.size(), &document, &errors))
      return false;
  } catch (const Json::Exception&) {
    return false;
  }
  readJavaLauncherConfiguration(document, configuration);
  readPlatformConfiguration(document, platform, configuration, settings);
  return true;
}

void JsonParser::readJavaLauncherConfiguration(Json::Value document,
                                               LauncherConfiguration& configuration) {
  // A missing "java" entry still overwrites the three fields with empty text, so no earlier values
  // survive.
  const Json::Value java = Entry(document, "java");
  configuration.jarSha1 = Text(java, "sha1", "");
  const Json::Value lzma = Entry(java, "lzma");
  configuration.jarLzmaSha1 = Text(lzma, "sha1", "");
  configuration.jarLzmaUrl = Text(lzma, "url", "");
}

void JsonParser::readPlatformConfiguration(Json::Value document, Platform& platform,
                                           LauncherConfiguration& configuration,
                                           Settings& settings) {
  const Json::Value entry = Entry(document, platform.getPlatformName().c_str());
  // Without an entry for this platform the configuration's app and runtime fields and the
  // platform's rollout percentage keep the values they had.
  if (entry.isNull())
    return;
  configuration.appHash = Text(entry, "apphash", "");
  configuration.appLink = Text(entry, "applink", "");
  // Depends on appHash having been set just above, as that is the fallback when the manifest gives
  // no separate download hash.
  configuration.downloadHash = Text(entry, "downloadhash", configuration.appHash);
  platform.setRolloutPercent(WholeNumber(entry, "rolloutPercent"));
  // A missing "64" or "32" entry, or one without "jre", yields null here and so empties all three
  // runtime fields.
  const Json::Value runtime = Entry(Entry(entry, settings.x64 ? "64" : "32"), "jre");
  configuration.jreVersion = Text(runtime, "version", "");
  configuration.jreUrl = Text(runtime, "url", "");
  configuration.jreSha1 = Text(runtime, "sha1", "");
}
