#ifndef SHARED_UI_PREFERENCESREQUESTS_H_
#define SHARED_UI_PREFERENCESREQUESTS_H_

#include <string>

#include <boost/filesystem/path.hpp>

#include "include/cef_browser.h"

// The pages' preferences file and its backup in the work directory: opaque text, stored as sent
// and handed back as found.
class PreferencesRequests {
 public:
  static constexpr const char PREFERENCES_FILE[] = "launcher_profiles.json";
  static constexpr const char BACKUP_FILE[] = "launcher_profiles.json.backup";
  static constexpr const char READ_REPLY[] = "read_preferences_callback";
  // A preferences file is a few kilobytes; anything far larger is not one and would only fill
  // the renderer's memory.
  static constexpr uint64_t MAX_READ_BYTES = 16 * 1024 * 1024;

  explicit PreferencesRequests(boost::filesystem::path workDir);

  // UI thread. "write_preferences" and "backup_preferences": no reply.
  void WritePreferences(const std::string& text) const;
  void BackupPreferences(const std::string& text) const;
  // UI thread. "read_preferences": one "read_preferences_callback" to |browser|.
  void ReadPreferences(CefRefPtr<CefBrowser> browser, int token) const;

 private:
  void WriteFile(const boost::filesystem::path& path, const std::string& text) const;

  const boost::filesystem::path workDir;
};

#endif  // SHARED_UI_PREFERENCESREQUESTS_H_
