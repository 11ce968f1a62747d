#ifndef SHARED_UI_FILEINFOREQUEST_H_
#define SHARED_UI_FILEINFOREQUEST_H_

#include <string>

#include <boost/filesystem/path.hpp>
#include <boost/optional.hpp>

#include "include/cef_browser.h"
#include "include/cef_values.h"

// "get_file_info": what a path of the page is, where it resolves to and whether the optional
// lock directory lets the page use it.
class FileInfoRequest {
 public:
  static constexpr const char REPLY[] = "file_info_callback";

  FileInfoRequest(boost::filesystem::path workDir, boost::optional<boost::filesystem::path> lockDir);

  // UI thread. One "file_info_callback" [token, description] to |browser|.
  void GetFileInfo(CefRefPtr<CefBrowser> browser, int token, const std::string& path) const;

  // {"type", "path", "locked"} of |path| (UTF-8, absolute or relative to the work directory).
  CefRefPtr<CefDictionaryValue> Describe(const std::string& path) const;

  // Whether |path| is |folder| or lies below it, both weakly canonical, compared element by
  // element: "/lock/../etc" and "/lockx" are not below "/lock".
  static bool IsWithin(const boost::filesystem::path& path, const boost::filesystem::path& folder);

 private:
  const boost::filesystem::path workDir;
  const boost::optional<boost::filesystem::path> lockDir;
};

#endif  // SHARED_UI_FILEINFOREQUEST_H_
