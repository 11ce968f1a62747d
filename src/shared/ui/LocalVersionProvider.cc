/*
 * Answers one URL, the prefix followed by installed/, with a JSON list built from the folders on
 * disk. OnRequest only matches the URL on the IO thread; the scan is posted to the FILE thread,
 * since it blocks on the disk, and the finished stream is posted back to the IO thread, where the
 * request is continued. ListVersions skips an entry it cannot use and logs why, so one broken
 * version does not hide the others.
 */
#include "shared/ui/LocalVersionProvider.h"

#include <algorithm>
#include <vector>

#include <boost/filesystem/operations.hpp>
#include <boost/optional.hpp>

#include "include/base/cef_logging.h"
#include "include/cef_parser.h"
#include "include/cef_stream.h"
#include "include/wrapper/cef_closure_task.h"
#include "include/wrapper/cef_helpers.h"
#include "include/wrapper/cef_stream_resource_handler.h"
#include "osx/io/LastErrorCode.h"

namespace fs = boost::filesystem;

namespace {

constexpr char kInstalledPath[] = "installed/";
constexpr char kRawMember[] = "__raw__";

std::string WithTrailingSlash(std::string url) {
  if (url.empty() || url.back() != '/') url += '/';
  return url;
}

// True when |path| lies below |folder|; both canonical.
bool IsBelow(const fs::path& path, const fs::path& folder) {
  // Compares whole path components, not characters: with folder /v, the path /v/1.8 is below it,
  // /v2/1.8 differs at the second component, and /v itself has no part left over and gives false.
  auto folderPart = folder.begin();
  auto pathPart = path.begin();
  for (; folderPart != folder.end(); ++folderPart, ++pathPart) {
    if (pathPart == path.end() || *pathPart != *folderPart) return false;
  }
  return pathPart != path.end();
}

// A version folder that is a link may only point at another folder of the versions folder:
// the pages would otherwise read whatever the link names.
bool LinksOutside(const fs::directory_entry& entry, const fs::path& canonicalVersions) {
  boost::system::error_code error;
  // Anything but a link passes at once. For a link, a target that cannot be resolved or an
  // unresolved versions folder counts as outside.
  if (!fs::is_symlink(entry.symlink_status(error))) return false;
  const fs::path target = fs::canonical(entry.path(), error);
  return error || canonicalVersions.empty() || !IsBelow(target, canonicalVersions);
}

// The whole text of |file|, or nothing with the reason logged.
boost::optional<std::string> ReadVersionFile(const fs::path& file, const std::string& name) {
  CefRefPtr<CefStreamReader> reader = CefStreamReader::CreateForFile(file.string());
  if (!reader) {
    LOG(ERROR) << "Couldn't open version " << name << ": " << GetLastErrorCode().message();
    return boost::none;
  }
  // The size is found by moving to the end; without the return to the start the read below would
  // yield nothing.
  reader->Seek(0, SEEK_END);
  const int64 size = reader->Tell();
  reader->Seek(0, SEEK_SET);
  // Also catches a negative position from a failed Tell, which the cast to size_t would turn into
  // a huge length.
  if (size <= 0) {
    LOG(ERROR) << "Version " << name << " is empty?";
    return boost::none;
  }
  std::string text(static_cast<size_t>(size), '\0');
  text.resize(reader->Read(text.data(), 1, text.size()));
  return text;
}

// The parsed version file with its text under "__raw__", or null with the reason logged.
CefRefPtr<CefDictionaryValue> ReadVersion(const fs::directory_entry& entry) {
  const std::string name = entry.path().filename().string();
  // A folder named 1.8 must hold 1.8.json.
  const fs::path file = entry.path() / (name + ".json");
  boost::system::error_code error;
  if (!fs::is_regular_file(fs::status(file, error))) {
    LOG(ERROR) << "Version " << name << " doesn't have a json file.";
    return nullptr;
  }
  boost::optional<std::string> text = ReadVersionFile(file, name);
  if (!text) return nullptr;

  cef_json_parser_error_t code;
  CefString message;
  CefRefPtr<CefValue> parsed = CefParseJSONAndReturnError(*text, JSON_PARSER_RFC, code, message);
  // Valid JSON whose top level is not an object is refused too, because the raw text has to be
  // added as a member.
  if (!parsed || parsed->GetType() != VTYPE_DICTIONARY) {
    LOG(ERROR) << "Couldn't parse version " << name << ": " << message.ToString();
    return nullptr;
  }
  CefRefPtr<CefDictionaryValue> version = parsed->GetDictionary();
  // Set after parsing, so it replaces a member of the same name in the file.
  version->SetString(kRawMember, *text);
  return version;
}

void RespondWithListOnIOThread(scoped_refptr<CefResourceManager::Request> request,
                               CefRefPtr<CefStreamReader> stream) {
  CEF_REQUIRE_IO_THREAD();
  CefRefPtr<CefResourceHandler> handler;
  // Without a stream the handler stays null, and continuing with null passes the request to the
  // next provider.
  if (stream) {
    handler = new CefStreamResourceHandler(request->mime_type_resolver().Run(request->url()),
                                           stream);
  }
  request->Continue(handler);
}

// Carries the folder, not the provider, which may be gone by the time the scan runs.
void ListVersionsOnFileThread(scoped_refptr<CefResourceManager::Request> request,
                              fs::path versionsDirectory) {
  CEF_REQUIRE_FILE_THREAD();
  CefRefPtr<CefValue> value = CefValue::Create();
  value->SetDictionary(LocalVersionProvider::ListVersions(versionsDirectory));
  const std::string json = CefWriteJSON(value, JSON_WRITER_PRETTY_PRINT).ToString();
  CefRefPtr<CefStreamReader> stream =
      CefStreamReader::CreateForData(const_cast<char*>(json.data()), json.size());
  CefPostTask(TID_IO, [request, stream] { RespondWithListOnIOThread(request, stream); });
}

}  // namespace

LocalVersionProvider::LocalVersionProvider(std::string urlPrefix, fs::path versionsDirectory)
    : urlPrefix(WithTrailingSlash(std::move(urlPrefix))),
      versionsDirectory(std::move(versionsDirectory)) {}

bool LocalVersionProvider::OnRequest(scoped_refptr<CefResourceManager::Request> request) {
  CEF_REQUIRE_IO_THREAD();
  const std::string url = request->url();
  if (url.compare(0, urlPrefix.size(), urlPrefix) != 0) return false;
  // The prefix matched, so the position is within the string and compare cannot throw. The rest
  // must be exactly installed/, so a longer path is declined.
  if (url.compare(urlPrefix.size(), std::string::npos, kInstalledPath) != 0) return false;
  fs::path directory = versionsDirectory;
  return CefPostTask(TID_FILE,
                     [request, directory] { ListVersionsOnFileThread(request, directory); });
}

CefRefPtr<CefDictionaryValue> LocalVersionProvider::GetVersionList() const {
  return ListVersions(versionsDirectory);
}

CefRefPtr<CefDictionaryValue> LocalVersionProvider::ListVersions(const fs::path& versionsDirectory) {
  CEF_REQUIRE_FILE_THREAD();
  CefRefPtr<CefDictionaryValue> result = CefDictionaryValue::Create();
  boost::system::error_code walkError;
  fs::directory_iterator entries(versionsDirectory, walkError);
  // A folder that is missing or unreadable yields an empty list, without a log line.
  if (walkError) return result;
  LOG(INFO) << "Looking for installed versions in " << versionsDirectory.string();
  // Separate from walkError, so a failed check of one entry is not mistaken for a failure of the
  // walk.
  boost::system::error_code error;
  const fs::path canonicalVersions = fs::canonical(versionsDirectory, error);

  for (; entries != fs::directory_iterator(); entries.increment(walkError)) {
    if (walkError) break;
    const fs::directory_entry& entry = *entries;
    const std::string name = entry.path().filename().string();
    // This status follows links, so a link to a folder gets past the test and is judged by
    // LinksOutside.
    if (!fs::is_directory(entry.status(error))) {
      LOG(ERROR) << "Found an unexpected file " << name;
      continue;
    }
    if (LinksOutside(entry, canonicalVersions)) {
      LOG(ERROR) << "Version " << name << " links outside the versions folder.";
      continue;
    }
    if (CefRefPtr<CefDictionaryValue> version = ReadVersion(entry))
      result->SetDictionary(name, version);
  }
  // Tested after the loop as well, since a failed step can leave the iterator at its end and so
  // bypass the check inside.
  if (walkError) {
    // What was found so far is still worth showing.
    LOG(ERROR) << "Couldn't read all of " << versionsDirectory.string() << ": "
               << walkError.message();
  }
  return result;
}
