/*
 * Answers a page's question about a path with its type, a path to show and a locked flag. Describe
 * anchors the text at the work directory, resolves it, and only then compares it with the lock
 * directory, so links and ".." are followed before the decision. GetFileInfo wraps that
 * description in a reply to the render process, with the request's token in front.
 */
#include "shared/ui/FileInfoRequest.h"

#include <utility>
#include <vector>

#include <boost/filesystem/operations.hpp>

#include "include/cef_process_message.h"
#include "include/wrapper/cef_helpers.h"

namespace fs = boost::filesystem;

namespace {

// The weakly canonical form, or the empty path when a leading part that exists cannot be
// resolved (a folder that may not be searched, a link loop).
fs::path Resolve(const fs::path& path) {
  boost::system::error_code error;
  fs::path resolved = fs::weakly_canonical(path, error);
  return error ? fs::path() : resolved;
}

// The elements that name something: a trailing "/" or "." adds none.
std::vector<fs::path> Elements(const fs::path& path) {
  std::vector<fs::path> elements;
  for (const fs::path& element : path) {
    // With this, "/lock/" and "/lock" give the same two elements, "/" and "lock", so a trailing
    // slash cannot change a comparison.
    if (element.empty() || element == ".") continue;
    elements.push_back(element);
  }
  return elements;
}

// Follows links, as fs::status does. An empty path, a missing one and one whose status cannot be
// read all give "none"; "unknown" is left for things that exist but are neither file nor
// directory.
const char* TypeOf(const fs::path& path) {
  if (path.empty()) return "none";
  boost::system::error_code error;
  fs::file_status status = fs::status(path, error);
  if (error) return "none";
  switch (status.type()) {
    case fs::directory_file:
      return "directory";
    case fs::regular_file:
      return "file";
    case fs::file_not_found:
    case fs::status_error:
      return "none";
    default:
      return "unknown";
  }
}

}  // namespace

FileInfoRequest::FileInfoRequest(fs::path workDir, boost::optional<fs::path> lockDir)
    : workDir(std::move(workDir)), lockDir(std::move(lockDir)) {}

bool FileInfoRequest::IsWithin(const fs::path& path, const fs::path& folder) {
  if (path.empty() || folder.empty()) return false;
  std::vector<fs::path> inner = Elements(path);
  std::vector<fs::path> outer = Elements(folder);
  // A folder without elements, such as ".", would otherwise match every path, because the loop
  // would compare nothing.
  if (outer.empty() || inner.size() < outer.size()) return false;
  for (size_t i = 0; i < outer.size(); ++i) {
    if (inner[i] != outer[i]) return false;
  }
  return true;
}

CefRefPtr<CefDictionaryValue> FileInfoRequest::Describe(const std::string& text) const {
  boost::system::error_code error;
  fs::path base = fs::absolute(workDir, error);
  if (error) base = workDir;
  fs::path requested(text);
  // Empty text means the work directory itself, and an absolute path is taken as it is. With base
  // "/work", "a/b" becomes "/work/a/b".
  fs::path absolute = requested.empty() ? base
                      : requested.is_absolute() ? requested
                                                : base / requested;
  // A failed resolution leaves this empty, which gives type "none" and, when there is a lock
  // directory, counts as locked.
  fs::path resolved = Resolve(absolute);

  bool locked = false;
  std::string shown = resolved.string();
  if (lockDir) {
    if (IsWithin(resolved, Resolve(*lockDir))) {
      // Relative to the work directory, not to the lock directory: with lock "/lock" and work
      // directory "/lock/pages", "/lock/a.txt" is shown as "../a.txt".
      fs::path relative = fs::relative(resolved, Resolve(base), error);
      shown = error ? std::string() : relative.string();
    } else {
      locked = true;
    }
  }

  CefRefPtr<CefDictionaryValue> info = CefDictionaryValue::Create();
  info->SetString("type", TypeOf(resolved));
  info->SetString("path", shown);
  info->SetBool("locked", locked);
  return info;
}

void FileInfoRequest::GetFileInfo(CefRefPtr<CefBrowser> browser, int token,
                                  const std::string& path) const {
  CEF_REQUIRE_UI_THREAD();
  CefRefPtr<CefProcessMessage> reply = CefProcessMessage::Create(REPLY);
  CefRefPtr<CefListValue> arguments = reply->GetArgumentList();
  arguments->SetInt(0, token);
  arguments->SetDictionary(1, Describe(path));
  browser->SendProcessMessage(PID_RENDERER, reply);
}
